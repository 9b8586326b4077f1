#include "tests/stress/low_pages.h"

#if defined(_WIN32)
#include <windows.h>

std::size_t LowPages::PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

LowPages::LowPages(std::size_t readablePages, Trailer trailer)
    : readable_(readablePages * PageSize()), trailer_(trailer) {
  auto* pages = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, readable_ + PageSize(), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (pages == nullptr) return;
  DWORD old = 0;
  const DWORD last = trailer == kGuard ? (PAGE_READWRITE | PAGE_GUARD) : PAGE_NOACCESS;
  if (!VirtualProtect(pages + readable_, PageSize(), last, &old)) {
    VirtualFree(pages, 0, MEM_RELEASE);
    return;
  }
  base_ = pages;
}

LowPages::~LowPages() {
  if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
}

void LowPages::Free() {
  VirtualFree(base_, readable_, MEM_DECOMMIT);
}

void LowPages::Restore() {
  VirtualAlloc(base_, readable_, MEM_COMMIT, PAGE_READWRITE);
}

bool LowPages::TrailerIntact() const {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(End(), &region, sizeof region) != sizeof region) return false;
  const DWORD want = trailer_ == kGuard ? (PAGE_READWRITE | PAGE_GUARD) : PAGE_NOACCESS;
  return region.State == MEM_COMMIT && region.Protect == want;
}

uint32_t LowPages::UnmappedAddress() {
  // A freed page would be the next allocation's: the system allocates bottom-up.
  static void* const reserved = VirtualAlloc(nullptr, PageSize(), MEM_RESERVE, PAGE_NOACCESS);
  return Address(reserved);
}

#else
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

std::size_t LowPages::PageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

LowPages::LowPages(std::size_t readablePages, Trailer trailer)
    : readable_(readablePages * PageSize()), trailer_(trailer) {
  void* pages = mmap(nullptr, readable_ + PageSize(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (pages == MAP_FAILED) return;
  auto* bytes = static_cast<uint8_t*>(pages);
  if (mprotect(bytes + readable_, PageSize(), PROT_NONE) != 0) {
    munmap(pages, readable_ + PageSize());
    return;
  }
  base_ = bytes;
}

LowPages::~LowPages() {
  if (base_ != nullptr) munmap(base_, readable_ + PageSize());
}

// A page without access stays so: nothing here can change it.
// Unmapping would let another mapping take the address in between.
void LowPages::Free() {
  mprotect(base_, readable_, PROT_NONE);
}

void LowPages::Restore() {
  mprotect(base_, readable_, PROT_READ | PROT_WRITE);
}

bool LowPages::TrailerIntact() const {
  return base_ != nullptr;
}

// Mappings go far above the first pages after the lowest mappable address.
uint32_t LowPages::UnmappedAddress() {
  unsigned char resident;
  for (uintptr_t at = 0x10000; at < 0x40000000; at += PageSize()) {
    if (mincore(reinterpret_cast<void*>(at), PageSize(), &resident) != 0 && errno == ENOMEM) {
      return static_cast<uint32_t>(at);
    }
  }
  return 0;
}
#endif
