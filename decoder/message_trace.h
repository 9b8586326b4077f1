// The message block of one CAPI message: a header line with name, header fields and
// time stamp, then one line per parameter of the message's layout.
#pragma once

#include <cstdint>

#include "interposer/capi_tracer.h"

// Writes the block of the message as one record; nothing for a DATA_B3 message while
// TraceData is 0. The message is read up to its Length field only, and with
// TraceData 2 the data block it points to only when all of it is readable.
void TraceMessage(CapiTracer* tracer, const void* message);

// Gives the data dump of TraceData 2 its bytes: the `count` bytes of the block at
// `address`, or null when they cannot be read.
struct DataSource {
  const uint8_t* (*Read)(const void* context, uint32_t address, uint32_t count);
  const void* Context;
};

// TraceMessage with its inputs given: the 8 header bytes of `message` are always
// read, its parameters only below `end`; `ticks` is the time stamp.
void TraceMessageBytes(CapiTracer* tracer, const uint8_t* message, uint32_t end, uint32_t ticks,
                       DataSource data);
