// Reading the content of a CAPI struct: bytes, little-endian words and dwords, and
// structs within it with their length prefix. A read past the end fails, and so
// does every read after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace capi_report {

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<uint8_t> Byte() {
    if (failed_ || at_ >= bytes_.size()) return Fail<uint8_t>();
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  std::optional<uint16_t> Word() { return Number<uint16_t>(2); }
  std::optional<uint32_t> Dword() { return Number<uint32_t>(4); }
  // A struct's content: a length byte, or 0xFF and a 16-bit length, then the bytes.
  std::optional<std::string_view> Struct() {
    std::optional<uint32_t> length = Byte();
    if (length == 0xFFu) length = Word();
    if (!length || bytes_.size() - at_ < *length) return Fail<std::string_view>();
    const std::string_view content = bytes_.substr(at_, *length);
    at_ += *length;
    return content;
  }
  // What has not been read.
  std::string_view Rest() const { return failed_ ? std::string_view() : bytes_.substr(at_); }
  std::string_view TakeRest() {
    const std::string_view rest = Rest();
    at_ = bytes_.size();
    return rest;
  }
  bool AtEnd() const { return failed_ || at_ == bytes_.size(); }

 private:
  template <typename T>
  std::optional<T> Fail() {
    failed_ = true;
    return std::nullopt;
  }
  template <typename T>
  std::optional<T> Number(std::size_t size) {
    if (failed_ || bytes_.size() - at_ < size) return Fail<T>();
    T value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      value |= static_cast<T>(uint32_t{static_cast<uint8_t>(bytes_[at_ + i])} << (8 * i));
    }
    at_ += size;
    return value;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace capi_report
