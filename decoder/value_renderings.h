// Byte strings as readable text: letters, digits and spaces as they are, every
// other byte in hex, runs of those in angle brackets.
#pragma once

#include <cstdint>

#include "protocol/text_builder.h"

namespace decoder {

// The rendering of a byte string that comes in pieces: a run of hex bytes may go on
// from one piece into the next.
class ByteDump {
 public:
  explicit ByteDump(protocol::TextBuilder& out) : out_(out) {}
  ByteDump(const ByteDump&) = delete;
  ByteDump& operator=(const ByteDump&) = delete;

  void Add(const uint8_t* bytes, uint32_t count);
  // Closes a run of hex bytes left open.
  void End();

 private:
  protocol::TextBuilder& out_;
  bool runOpen_ = false;
};

// Adds the rendering of `count` bytes (nothing for 0) to the block's text.
void DumpBytes(protocol::TextBuilder& out, const uint8_t* bytes, uint32_t count);
// Adds the rendering of a CAPI struct's content; `capiStruct` points to its length
// prefix (one byte, or 0xFF and a 16-bit little-endian length).
void DumpStruct(protocol::TextBuilder& out, const uint8_t* capiStruct);

}  // namespace decoder
