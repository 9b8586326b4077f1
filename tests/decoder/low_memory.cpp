#include "tests/decoder/low_memory.h"

#if defined(_WIN32)
#include <windows.h>

LowPages::LowPages() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  page_ = info.dwPageSize;
  void* reserved = VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE, PAGE_NOACCESS);
  if (reserved == nullptr) return;
  if (VirtualAlloc(reserved, page_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(reserved, 0, MEM_RELEASE);
    return;
  }
  base_ = static_cast<uint8_t*>(reserved);
}

LowPages::~LowPages() {
  if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
}

#else
#include <sys/mman.h>
#include <unistd.h>

LowPages::LowPages() {
  page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (pages == MAP_FAILED) return;
  if (mprotect(static_cast<uint8_t*>(pages) + page_, page_, PROT_NONE) != 0) {
    munmap(pages, 2 * page_);
    return;
  }
  base_ = static_cast<uint8_t*>(pages);
}

LowPages::~LowPages() {
  if (base_ != nullptr) munmap(base_, 2 * page_);
}
#endif
