// Byte strings as readable text: letters, digits and spaces as they are, every
// other byte in hex, runs of those in angle brackets.
#pragma once

#include <cstdint>

#include "protocol/text_builder.h"

namespace decoder {

// Adds the rendering of `count` bytes (nothing for 0) to the block's text.
void DumpBytes(protocol::TextBuilder& out, const uint8_t* bytes, uint32_t count);
// Adds the rendering of a CAPI struct's content; `capiStruct` points to its length
// prefix (one byte, or 0xFF and a 16-bit little-endian length).
void DumpStruct(protocol::TextBuilder& out, const uint8_t* capiStruct);

}  // namespace decoder
