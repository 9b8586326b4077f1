// The option records in the module's writable data (capi/options.h), so that
// their value bytes can be found and changed in the module file.
#pragma once

#include <array>
#include <cstdint>

#include "capi/options.h"

namespace interposer {

#define CAPI_OPTION_RECORD(name, maximum, shipped, help) \
  extern std::array<char, capi::kOptions[capi::k##name].RecordSize()> Option##name;
CAPI_OPTIONS(CAPI_OPTION_RECORD)
#undef CAPI_OPTION_RECORD
// The records in the order of capi::kOptions.
extern char* const OptionBlock[capi::kOptionCount];

// The value the module makes of each option's stored byte.
struct OptionValues {
#define CAPI_OPTION_VALUE(name, maximum, shipped, help) int32_t name;
  CAPI_OPTIONS(CAPI_OPTION_VALUE)
#undef CAPI_OPTION_VALUE
};

// Reads the value bytes afresh from the records.
OptionValues ReadOptions();

}  // namespace interposer
