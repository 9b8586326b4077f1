// Byte strings as readable text: letters, digits and spaces as they are, every
// other byte in hex, runs of those in angle brackets.
#pragma once

#include <cstdint>

#include "interposer/capi_tracer.h"

// Appends the rendering of `count` bytes (nothing for 0) at the ProtocolCursor.
void DumpBytes(CapiTracer* tracer, const uint8_t* bytes, uint32_t count);
// Appends the rendering of a CAPI struct's content; `capiStruct` points to its
// length prefix (one byte, or 0xFF and a 16-bit little-endian length).
void DumpStruct(CapiTracer* tracer, const uint8_t* capiStruct);
