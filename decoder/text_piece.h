// A short piece of a message block, composed on the stack and appended with one
// ProtAppendText: the printf conversions that blocks use, without a format parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/protocol_writer.h"

template <std::size_t Capacity>
class TextPiece {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  void Put(char c) { text_[size_++] = c; }
  void Put(const char* text, std::size_t length) {
    std::memcpy(text_ + size_, text, length);
    size_ += length;
  }
  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    Put(literal, N - 1);
  }
  void Blanks(std::size_t count) {
    std::memset(text_ + size_, ' ', count);
    size_ += count;
  }
  // "%-*s": the text, then blanks up to width; never cut.
  void Field(const char* text, std::size_t width) {
    const std::size_t length = std::strlen(text);
    Put(text, length);
    if (length < width) Blanks(width - length);
  }
  // "%0*x" of an unsigned value, at least `digits` digits (1: "%x").
  void Hex(uint32_t value, int digits = 1) { Number(value, 16, digits); }
  // "%0*u" (and "%0*d" of a value that is never negative).
  void Decimal(uint32_t value, int digits = 1) { Number(value, 10, digits); }

  std::size_t Size() const { return size_; }
  // Appends the piece at the ProtocolCursor and empties it.
  void AppendTo(CapiTracer* tracer) {
    ProtAppendText(tracer, text_, size_);
    size_ = 0;
  }

 private:
  void Number(uint32_t value, uint32_t base, int digits) {
    char reversed[10];
    int count = 0;
    do {
      reversed[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0);
    while (count < digits) reversed[count++] = '0';
    while (count > 0) text_[size_++] = reversed[--count];
  }

  char text_[Capacity];
  std::size_t size_ = 0;
};
