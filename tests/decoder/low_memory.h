// Pages at an address below 4 GiB, as a CAPI message's 32-bit Data parameter can
// point to them: `readable` pages readable and writable, then one not accessible.
#pragma once

#include <cstddef>
#include <cstdint>

class LowPages {
 public:
  explicit LowPages(std::size_t readable = 1);
  ~LowPages();
  LowPages(const LowPages&) = delete;
  LowPages& operator=(const LowPages&) = delete;

  bool Valid() const { return base_ != nullptr; }
  std::size_t PageSize() const { return page_; }
  uint8_t* Readable() const { return base_; }
  uint8_t* Inaccessible() const { return base_ + readable_ * page_; }
  // Frees the readable pages from page `first` on, as another thread freeing the
  // memory would: reading them then faults.
  void Free(std::size_t first);
  static uint32_t Address(const void* at) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
  }

 private:
  uint8_t* base_ = nullptr;
  std::size_t page_ = 0;
  std::size_t readable_ = 0;
};
