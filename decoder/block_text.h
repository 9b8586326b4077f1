// The text of a message block on its way into the ProtocolBuffer: composed on the
// stack with the few printf conversions that blocks use, and appended with
// ProtAppendText whenever it fills up and at Flush. A block thus costs a few
// appends instead of one formatting call per piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/protocol_writer.h"

class BlockText {
 public:
  explicit BlockText(CapiTracer* tracer) : tracer_(tracer) {}
  ~BlockText() {
    if (locked_) PlatformLockLeave(&tracer_->RecordLock);
  }
  BlockText(const BlockText&) = delete;
  BlockText& operator=(const BlockText&) = delete;

  CapiTracer* Tracer() const { return tracer_; }

  void Put(char c) {
    Room(1);
    text_[size_++] = c;
  }
  // Pieces of any length; the module's own are far shorter than the buffer.
  void Put(const char* text, std::size_t length) {
    if (length > kCapacity) {
      Flush();
      ProtAppendText(tracer_, text, length);
      return;
    }
    Room(length);
    std::memcpy(text_ + size_, text, length);
    size_ += length;
  }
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
  void Field(const char* text, std::size_t width) {
    const std::size_t length = std::strlen(text);
    Put(text, length);
    if (length < width) Blanks(width - length);
  }
  // "%0*x" with at most 8 digits (digits 1: "%x").
  void Hex(uint32_t value, int digits = 1) { Number(value, 16, digits); }
  // "%0*u" with at most 10 digits, also for "%0*d" of a value that is never negative.
  void Decimal(uint32_t value, int digits = 1) { Number(value, 10, digits); }

  // Room for `length` characters to be written directly; Commit says how many were.
  char* Reserve(std::size_t length) {
    Room(length);
    return text_ + size_;
  }
  void Commit(std::size_t length) { size_ += length; }

  // Appends what is composed so far at the ProtocolCursor. The first time, it takes
  // the record lock, held until the block is gone, and starts the block: composing
  // needs no lock, so other threads wait only for the copy and the write.
  void Flush() {
    if (!locked_) {
      PlatformLockEnter(&tracer_->RecordLock);
      locked_ = true;
      ProtBeginBlock(tracer_);
    }
    if (size_ != 0) ProtAppendText(tracer_, text_, size_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 1024;
  static constexpr std::size_t kBlankRun = 32;
  static constexpr char kBlanks[kBlankRun] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

  void Room(std::size_t length) {
    if (kCapacity - size_ < length) Flush();
  }
  void Number(uint32_t value, uint32_t base, int digits) {
    char reversed[10];
    int count = 0;
    do {
      reversed[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0);
    while (count < digits && count < 10) reversed[count++] = '0';
    Room(static_cast<std::size_t>(count));
    while (count > 0) text_[size_++] = reversed[--count];
  }

  CapiTracer* tracer_;
  bool locked_ = false;
  std::size_t size_ = 0;
  char text_[kCapacity];
};
