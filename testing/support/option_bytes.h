// The value bytes of the option records (capi/options.h), as a byte editor or capi-options
// sets them: each as shipped unless a test says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "capi/options.h"

namespace support {

struct OptionBytes {
#define CAPI_OPTION_BYTE(name, maximum, shipped, help) uint8_t name = shipped;
  CAPI_OPTIONS(CAPI_OPTION_BYTE)
#undef CAPI_OPTION_BYTE

  // In the order of capi::kOptions.
  std::array<uint8_t, capi::kOptionCount> InOrder() const {
    return {
#define CAPI_OPTION_IN_ORDER(name, maximum, shipped, help) name,
        CAPI_OPTIONS(CAPI_OPTION_IN_ORDER)
#undef CAPI_OPTION_IN_ORDER
    };
  }
};

// Sets the value byte of every record in the bytes of a module file; false when a record
// is not there exactly once.
inline bool SetOptionBytes(std::string& module, const OptionBytes& bytes) {
  const std::array<uint8_t, capi::kOptionCount> values = bytes.InOrder();
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    const capi::RecordsFound found = capi::FindRecords(module, capi::kOptions[i].Marker);
    if (found.Count != 1) return false;
    module[found.ValueAt] = static_cast<char>(values[i]);
  }
  return true;
}

}  // namespace support
