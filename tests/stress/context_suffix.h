// With TraceContext 1 the first line of every record ends with "  [pid P tid T]" (a
// message block) or "  [pid P tid T YYYY-MM-DD HH:MM:SS.mmm +D us]" (a call record).
// The load check takes it off, compares the rest as without the option, and checks it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SeenContext {
  uint32_t Process = 0;
  uint32_t Thread = 0;
  bool Timed = false;  // the long form
  std::string Began;   // "YYYY-MM-DD HH:MM:SS.mmm"
  uint64_t TookUs = 0;
};

enum class ContextForm {
  kNoLine,  // the record has no whole first line (the first write of CAPI_INSTALLED)
  kNone,    // its first line ends without a context
  kBad,     // it ends with "  [pid " and something not well formed
  kFound,
};

// `bare` is `record` without the context of its first line (kFound only).
ContextForm TakeContext(std::string_view record, std::string& bare, SeenContext& seen);

// The local time `secondsFromNow` from now to the second, "YYYY-MM-DD HH:MM:SS".
std::string LocalSecondText(int64_t secondsFromNow);
