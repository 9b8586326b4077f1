// Decoder output captured to a string.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capi/message.h"
#include "protocol/text_builder.h"
#include "testing/support/string_sink.h"

// 1 hour, 2 minutes and 3.456 seconds: "01:02:03:45".
constexpr uint32_t kTicks = 3723456;

// "2b 00 01 ..." to bytes; blanks are optional.
std::vector<uint8_t> Hex(const std::string& text);

// The block of one message, "" when TraceData leaves it out: end = min(Length, size);
// the data block, when given, serves every read of a data dump that it covers.
std::string TraceBlock(const std::vector<uint8_t>& message, int32_t traceData = 1,
                       uint32_t ticks = kTicks, const std::vector<uint8_t>* data = nullptr,
                       capi::Abi abi = capi::Abi::k32);
