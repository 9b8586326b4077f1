// Memory below 4 GiB, where a message's 32-bit Data value can point: some readable
// pages followed by one page that must never be read.
#pragma once

#include <cstddef>
#include <cstdint>

class LowPages {
 public:
  // kNoAccess: the last page cannot be read. kGuard (Windows only; elsewhere the
  // same as kNoAccess): the last page is a guard page, which a read would disarm.
  enum Trailer { kNoAccess, kGuard };
  LowPages(std::size_t readablePages, Trailer trailer = kNoAccess);
  ~LowPages();
  LowPages(const LowPages&) = delete;
  LowPages& operator=(const LowPages&) = delete;

  bool Valid() const { return base_ != nullptr; }
  uint8_t* Begin() const { return base_; }
  // The first byte of the page that must not be read.
  uint8_t* End() const { return base_ + readable_; }
  std::size_t Readable() const { return readable_; }
  // True while the trailing page is still as it was made (a guard page not yet hit).
  bool TrailerIntact() const;
  // Takes the readable pages away, as a thread freeing the memory would, and gives them
  // back at the same address (on Windows zero-filled).
  void Free();
  void Restore();

  static uint32_t Address(const void* at) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
  }
  static std::size_t PageSize();
  // An address below 4 GiB with no memory behind it, and none to come: natively a
  // page that nothing maps, on Windows a page reserved for good but never committed.
  static uint32_t UnmappedAddress();

 private:
  uint8_t* base_ = nullptr;
  std::size_t readable_ = 0;
  [[maybe_unused]] Trailer trailer_;  // read on Windows only
};
