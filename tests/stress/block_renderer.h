// What the tracer stores for one message block, rendered by the same decoder on its
// own, with the time stamp 00:00:00:00, as the module of this build lays messages out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BlockRenderer {
 public:
  explicit BlockRenderer(int32_t traceData) : traceData_(traceData) {}

  // The block with every LF stored as CR LF, "" when TraceData leaves it out; `data`
  // serves the data dump.
  std::string Render(const std::vector<uint8_t>& message, const std::vector<uint8_t>& data) const;

 private:
  int32_t traceData_;
};

// Offset of the time stamp in a block (or in text that ends with one block), found
// from `blockStart`.
std::size_t TimeStampAt(std::string_view text, std::size_t blockStart);
// True when `actual` is `expected` but for the time stamp at `timeAt` (npos: none),
// which in `actual` may be any well-formed one.
bool SameButTime(std::string_view actual, std::string_view expected, std::size_t timeAt);
// True when `actual` is the start of `expected` in the same sense.
bool StartsButTime(std::string_view actual, std::string_view expected, std::size_t timeAt);
