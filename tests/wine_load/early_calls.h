// What the calling stand-in (calling.cpp) saw of each call it made into the trace module
// while it was being loaded, in the order of the list of entry points.
#pragma once

#include <cstdint>

#include "capi/entry_points.h"

struct EarlyCallSeen {
  bool Resolved;       // the trace module exports the name
  uint32_t Result;     // the low 32 bits
  uint32_t LastError;  // as the call left it; set to kEarlyLastError + its index before
};

inline constexpr uint32_t kEarlyLastError = 0x20001000;
inline constexpr char kEarlyCallsName[] = "EarlyCalls";
using EarlyCallsFn = const EarlyCallSeen* (*)();
