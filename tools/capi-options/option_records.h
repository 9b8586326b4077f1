// The option records of a CAPI2032.dll module file (capi/options.h): where
// their value bytes are and what the module makes of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "capi/options.h"

namespace capi_options {

// Offsets of the value bytes in the file, in the order of capi::kOptions.
using OptionOffsets = std::array<std::size_t, capi::kOptionCount>;

struct LocatedOptions {
  OptionOffsets Offsets{};
  std::string Error;      // empty when each record was found exactly once
  bool AnyFound = false;  // some record: a trace module, if perhaps one with fewer options
};
// Records as capi/options.h has them: each its marker, exactly one value byte, "]" and NUL.
LocatedOptions LocateOptions(std::span<const uint8_t> contents);

// "TraceAll=1 (byte 0x01)" and so on, one line each: the value the module reads.
std::string OptionLines(std::span<const uint8_t> contents, const OptionOffsets& offsets);

}  // namespace capi_options
