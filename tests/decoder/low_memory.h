// Two pages at an address below 4 GiB, as a CAPI message's 32-bit Data parameter
// can point to them: the first readable and writable, the second not accessible.
#pragma once

#include <cstddef>
#include <cstdint>

class LowPages {
 public:
  LowPages();
  ~LowPages();
  LowPages(const LowPages&) = delete;
  LowPages& operator=(const LowPages&) = delete;

  bool Valid() const { return base_ != nullptr; }
  std::size_t PageSize() const { return page_; }
  uint8_t* Readable() const { return base_; }
  uint8_t* Inaccessible() const { return base_ + page_; }
  static uint32_t Address(const void* at) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
  }

 private:
  uint8_t* base_ = nullptr;
  std::size_t page_ = 0;
};
