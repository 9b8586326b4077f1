// The option records in the module's writable data (capi/options.h), so that
// their value bytes can be found and changed in the module file.
#pragma once

#include <array>
#include <cstdint>

#include "capi/options.h"

namespace interposer {

extern std::array<char, capi::kOptions[capi::kTraceAll].RecordSize()> OptionTraceAll;
extern std::array<char, capi::kOptions[capi::kTraceData].RecordSize()> OptionTraceData;
extern std::array<char, capi::kOptions[capi::kCloseProt].RecordSize()> OptionCloseProt;
extern std::array<char, capi::kOptions[capi::kTraceContext].RecordSize()> OptionTraceContext;
extern std::array<char, capi::kOptions[capi::kProtLimit].RecordSize()> OptionProtLimit;
// The records in the order of capi::kOptions.
extern char* const OptionBlock[capi::kOptionCount];

struct OptionValues {
  int32_t TraceAll;
  int32_t TraceData;
  int32_t CloseProt;
  int32_t TraceContext;
  int32_t ProtLimit;
};

// Reads the value bytes afresh from the records.
OptionValues ReadOptions();

}  // namespace interposer
