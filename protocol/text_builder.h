// Composing text with the few conversions that records use, in a buffer of the
// builder's own, handed to a sink whenever the buffer fills and at Flush. A record
// thus costs a few hand-overs instead of one formatting call per piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace protocol {

class TextSink {
 public:
  virtual void Take(const char* text, std::size_t length) = 0;

 protected:
  ~TextSink() = default;
};

class TextBuilder {
 public:
  static constexpr std::size_t kCapacity = 1024;

  explicit TextBuilder(TextSink& sink) : sink_(sink) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  void Put(char c) {
    Room(1);
    text_[size_++] = c;
  }
  // Pieces of any length; those longer than the buffer go to the sink directly.
  void Put(const char* text, std::size_t length) {
    if (length > kCapacity) {
      Flush();
      sink_.Take(text, length);
      return;
    }
    Room(length);
    std::memcpy(text_ + size_, text, length);
    size_ += length;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    Put(literal, N - 1);
  }
  // The first `length` characters of a fixed-size text: one copy of known size is
  // cheaper than a copy or memset of a few bytes.
  template <std::size_t N>
  void PutPrefix(const char (&text)[N], std::size_t length) {
    Room(N);
    std::memcpy(text_ + size_, text, N);
    size_ += length;
  }
  void Blanks(std::size_t count) {
    for (; count > kBlankRun; count -= kBlankRun) PutPrefix(kBlanks, kBlankRun);
    PutPrefix(kBlanks, count);
  }
  // "%-*s": the text, then blanks up to width; never cut.
  void Field(std::string_view text, std::size_t width) {
    Put(text);
    if (text.size() < width) Blanks(width - text.size());
  }
  // "%0*x" and "%0*X" (digits 1: "%x").
  template <typename T>
  void Hex(T value, int digits = 1) {
    Number<16>(value, digits, "0123456789abcdef");
  }
  template <typename T>
  void UpperHex(T value, int digits = 1) {
    Number<16>(value, digits, "0123456789ABCDEF");
  }
  // "%0*u", also for "%0*d" of a value that is never negative.
  template <typename T>
  void Decimal(T value, int digits = 1) {
    Number<10>(value, digits, "0123456789");
  }

  // Room for `length` characters to be written directly; Commit says how many were.
  char* Reserve(std::size_t length) {
    Room(length);
    return text_ + size_;
  }
  void Commit(std::size_t length) { size_ += length; }

  // Hands what is composed so far to the sink.
  void Flush() {
    if (size_ != 0) sink_.Take(text_, size_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBlankRun = 32;
  static constexpr char kBlanks[kBlankRun] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static constexpr int kMostDigits = 20;  // of a 64-bit value in decimal

  void Room(std::size_t length) {
    if (kCapacity - size_ < length) Flush();
  }
  // The digits are written where they end up, from the last one back.
  template <unsigned Base, typename T>
  void Number(T given, int digits, const char* alphabet) {
    static_assert(std::is_unsigned_v<T>);
    // Narrow values are widened unsigned: promoted to int, they would be divided signed.
    using Wide = std::conditional_t<(sizeof(T) > sizeof(uint32_t)), uint64_t, uint32_t>;
    Wide value = given;
    int count = 1;
    for (Wide limit = Base; value >= limit; limit *= Base) {
      ++count;
      if (limit > std::numeric_limits<Wide>::max() / Base) break;
    }
    const std::size_t shown = static_cast<std::size_t>(
        count < digits ? (digits < kMostDigits ? digits : kMostDigits) : count);
    Room(shown);
    char* const start = text_ + size_;
    char* at = start + shown;
    size_ += shown;
    do {
      *--at = alphabet[value % Base];
      value /= Base;
    } while (value != 0);
    while (at != start) *--at = '0';
  }

  TextSink& sink_;
  std::size_t size_ = 0;
  char text_[kCapacity];
};

}  // namespace protocol
