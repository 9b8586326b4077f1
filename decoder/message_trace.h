// The message block of one CAPI message: a header line with name, header fields and
// time stamp, then one line per parameter of the message's layout.
#pragma once

#include <cstdint>

#include "protocol/protocol_writer.h"
#include "protocol/text_builder.h"

namespace decoder {

// Gives the data dump of TraceData 2 its bytes: the `count` bytes of the block at
// `address`, or null when they cannot be read.
struct DataSource {
  const uint8_t* (*Read)(const void* context, uint32_t address, uint32_t count);
  const void* Context;
};

// The caller's own memory, read only where all of the block is readable.
DataSource CallerMemory();

// A DATA_B3 message while TraceData is 0: no block at all.
bool LeftOut(int32_t traceData, const uint8_t* message);

// The block's text. The 8 header bytes of `message` are always read, its parameters
// only below `end`; `ticks` is the time stamp. TraceData 2 dumps the data block.
void RenderMessage(protocol::TextBuilder& out, const uint8_t* message, uint32_t end, uint32_t ticks,
                   int32_t traceData, const DataSource& data);

// The block as one record of the writer, unless it is left out.
void TraceMessage(protocol::ProtocolWriter& writer, const uint8_t* message, uint32_t end,
                  uint32_t ticks, int32_t traceData, const DataSource& data);

}  // namespace decoder
