// The message block of one CAPI message: a header line with name, header fields and
// time stamp, then one line per parameter of the message's layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capi/message.h"
#include "protocol/protocol_writer.h"
#include "protocol/record_context.h"
#include "protocol/text_builder.h"

namespace decoder {

// Gives the data dump of TraceData 2 its bytes, which it takes in copies of a few
// at a time: whether the `count` bytes of the block at `address` can all be read,
// and a copy of `count` of them from byte `offset` of the block on into `into`
// (false when they cannot all be read).
struct DataSource {
  bool (*Readable)(const void* context, uint64_t address, uint32_t count);
  bool (*Copy)(const void* context, uint64_t address, uint32_t offset, uint32_t count,
               uint8_t* into);
  const void* Context;
};

// The caller's own memory, which another thread may free at any moment.
DataSource CallerMemory();

// A data block given as bytes (a captured message's); `Bytes` may be null for none.
struct GivenData {
  const uint8_t* Bytes;
  std::size_t Size;
};
// Reads within the given bytes, whatever the address; the source refers to `given`.
DataSource FromGiven(const GivenData& given);

// A DATA_B3 message while TraceData is 0: no block at all.
bool LeftOut(int32_t traceData, const uint8_t* message);

// The block's text. The 8 header bytes of `message` are always read, its parameters
// only below `end`; `ticks` is the time stamp. TraceData 2 dumps the data block. `abi`:
// the width of the process the message comes from, which decides whether DATA_B3_REQ
// and DATA_B3_IND carry Data64. `who`, if given, ends the header line.
void RenderMessage(protocol::TextBuilder& out, const uint8_t* message, uint32_t end, uint32_t ticks,
                   int32_t traceData, const DataSource& data, capi::Abi abi = capi::Abi::k32,
                   const protocol::ThreadContext* who = nullptr);

// The block as one record of the writer, unless it is left out.
void TraceMessage(protocol::ProtocolWriter& writer, const uint8_t* message, uint32_t end,
                  uint32_t ticks, int32_t traceData, const DataSource& data,
                  capi::Abi abi = capi::Abi::k32);

}  // namespace decoder
