#include "tests/decoder/low_memory.h"

#if defined(_WIN32)
#include <windows.h>

LowPages::LowPages(std::size_t readable) : readable_(readable) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  page_ = info.dwPageSize;
  void* reserved = VirtualAlloc(nullptr, (readable + 1) * page_, MEM_RESERVE, PAGE_NOACCESS);
  if (reserved == nullptr) return;
  if (VirtualAlloc(reserved, readable * page_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(reserved, 0, MEM_RELEASE);
    return;
  }
  base_ = static_cast<uint8_t*>(reserved);
}

LowPages::~LowPages() {
  if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
}

void LowPages::Free(std::size_t first) {
  VirtualFree(base_ + first * page_, (readable_ - first) * page_, MEM_DECOMMIT);
}

#else
#include <sys/mman.h>
#include <unistd.h>

LowPages::LowPages(std::size_t readable) : readable_(readable) {
  page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = (readable + 1) * page_;
  void* pages =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (pages == MAP_FAILED) return;
  if (mprotect(static_cast<uint8_t*>(pages) + readable * page_, page_, PROT_NONE) != 0) {
    munmap(pages, size);
    return;
  }
  base_ = static_cast<uint8_t*>(pages);
}

LowPages::~LowPages() {
  if (base_ != nullptr) munmap(base_, (readable_ + 1) * page_);
}

void LowPages::Free(std::size_t first) {
  munmap(base_ + first * page_, (readable_ - first) * page_);
}
#endif
