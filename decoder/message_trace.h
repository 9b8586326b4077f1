// The message block of one CAPI message: a header line with name, header fields and
// time stamp, then one line per parameter of the message's layout.
#pragma once

#include <cstdint>

#include "capi/message.h"
#include "protocol/protocol_writer.h"
#include "protocol/text_builder.h"

namespace decoder {

// Gives the data dump of TraceData 2 its bytes: the `count` bytes of the block at
// `address`, or null when they cannot be read.
class DataSource {
 public:
  using Reader = const uint8_t* (*)(const void* context, uint64_t address, uint32_t count);
  // A reader of 32-bit addresses: a block above 4 GiB is unreadable to it.
  using Reader32 = const uint8_t* (*)(const void* context, uint32_t address, uint32_t count);

  constexpr DataSource(Reader read, const void* context) : read_(read), context_(context) {}
  constexpr DataSource(Reader32 read, const void* context) : read32_(read), context_(context) {}

  const uint8_t* Read(uint64_t address, uint32_t count) const {
    if (read_ != nullptr) return read_(context_, address, count);
    return address >> 32 == 0 ? read32_(context_, static_cast<uint32_t>(address), count) : nullptr;
  }

 private:
  Reader read_ = nullptr;
  Reader32 read32_ = nullptr;
  const void* context_;
};

// The caller's own memory, read only where all of the block is readable.
DataSource CallerMemory();

// A DATA_B3 message while TraceData is 0: no block at all.
bool LeftOut(int32_t traceData, const uint8_t* message);

// The block's text. The 8 header bytes of `message` are always read, its parameters
// only below `end`; `ticks` is the time stamp. TraceData 2 dumps the data block. `abi`:
// the width of the process the message comes from, which decides whether DATA_B3_REQ
// and DATA_B3_IND carry Data64.
void RenderMessage(protocol::TextBuilder& out, const uint8_t* message, uint32_t end, uint32_t ticks,
                   int32_t traceData, const DataSource& data, capi::Abi abi = capi::Abi::k32);

// The block as one record of the writer, unless it is left out.
void TraceMessage(protocol::ProtocolWriter& writer, const uint8_t* message, uint32_t end,
                  uint32_t ticks, int32_t traceData, const DataSource& data,
                  capi::Abi abi = capi::Abi::k32);

}  // namespace decoder
