// Runs decoder output through the protocol writer into a temporary file and hands
// back the text that reached it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decoder/block_text.h"
#include "interposer/capi_tracer.h"

// 1 hour, 2 minutes and 3.456 seconds: "01:02:03:45".
constexpr uint32_t kTicks = 3723456;

// "2b 00 01 ..." to bytes; blanks are optional.
std::vector<uint8_t> Hex(const std::string& text);

// What `body` writes with an unbound tracer of that TraceData, LF kept unless crlf.
std::string Capture(int32_t traceData, const std::function<void(CapiTracer*)>& body,
                    bool crlf = false);

// The block of one message through TraceMessageBytes: end = min(Length, size); the
// data block, when given, serves every read of a data dump that it covers.
std::string TraceBlock(const std::vector<uint8_t>& message, int32_t traceData = 1,
                       uint32_t ticks = kTicks, const std::vector<uint8_t>* data = nullptr);

// Just what `render` adds to a block's text.
std::string Rendered(const std::function<void(BlockText&)>& render);
