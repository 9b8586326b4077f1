// The three option records of a CAPI2032.dll module file: where their value bytes
// are and what the module makes of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct OptionDefinition {
  std::string_view Name;    // as the user writes it, e.g. "TraceAll"
  std::string_view Marker;  // the record up to the value byte, e.g. "[TraceAll="
  int32_t Maximum;
};
constexpr std::size_t OptionCount = 3;
// In the order TraceAll, TraceData, CloseProt.
extern const std::array<OptionDefinition, OptionCount> OptionDefinitions;

// The value the module reads from a stored byte: signed, bounded above by the maximum.
int32_t ModuleValue(uint8_t valueByte, int32_t maximum);

// Offsets of the three value bytes in the file, in the order of OptionDefinitions.
using OptionOffsets = std::array<std::size_t, OptionCount>;

struct LocatedOptions {
  OptionOffsets Offsets{};
  std::string Error;  // empty when each record was found exactly once
};
// A record is its marker, exactly one value byte, "]" and NUL.
LocatedOptions LocateOptions(std::span<const uint8_t> contents);

// "TraceAll=1 (byte 0x01)" and so on, one line each.
std::string OptionLines(std::span<const uint8_t> contents, const OptionOffsets& offsets);
