// The options as the module stores them: bracketed records in its writable
// data, "[TraceAll=" value "]" NUL and so on, whose value byte a byte editor or
// capi-options changes in the module file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace capi {

struct OptionLayout {
  std::string_view Name;    // as the user writes it, e.g. "TraceAll"
  std::string_view Marker;  // the record up to its value byte, e.g. "[TraceAll="
  int32_t Maximum;
  uint8_t Shipped;  // the value byte as built

  constexpr std::size_t ValueIndex() const { return Marker.size(); }
  // Marker, value byte, "]" and NUL.
  constexpr std::size_t RecordSize() const { return Marker.size() + 3; }
};

enum OptionIndex : std::size_t {
  kTraceAll,
  kTraceData,
  kCloseProt,
  kTraceContext,
  kProtLimit,
  kOptionCount
};

inline constexpr std::array<OptionLayout, kOptionCount> kOptions = {{
    {"TraceAll", "[TraceAll=", 1, 0x01},
    {"TraceData", "[TraceData=", 2, 0x01},
    {"CloseProt", "[CloseProt=", 1, 0x01},
    {"TraceContext", "[TraceContext=", 1, 0x00},
    {"ProtLimit", "[ProtLimit=", 127, 0x00},  // the protocol file's limit in units of 64 MiB
}};

// The protocol file's limit that a ProtLimit value sets, in bytes: 0 for none. A value
// below 0 (bytes 0x80 to 0xFF) acts as 1, as every option's does.
inline constexpr uint64_t kProtLimitUnit = uint64_t{64} << 20;
constexpr uint64_t ProtocolLimitBytes(int32_t protLimit) {
  return protLimit == 0 ? 0
                        : (protLimit < 0 ? 1 : static_cast<uint64_t>(protLimit)) * kProtLimitUnit;
}

// The value that a stored byte yields: the byte as a signed number, bounded above by
// the maximum (0x80 to 0xFF stay negative and act as 1).
constexpr int32_t OptionValue(uint8_t valueByte, int32_t maximum) {
  const int32_t value = static_cast<int8_t>(valueByte);
  return value > maximum ? maximum : value;
}

// The record of an option as built.
template <std::size_t Option>
constexpr std::array<char, kOptions[Option].RecordSize()> ShippedRecord() {
  constexpr OptionLayout layout = kOptions[Option];
  std::array<char, layout.RecordSize()> record{};
  for (std::size_t i = 0; i < layout.Marker.size(); ++i) record[i] = layout.Marker[i];
  record[layout.ValueIndex()] = static_cast<char>(layout.Shipped);
  record[layout.ValueIndex() + 1] = ']';
  record[layout.ValueIndex() + 2] = '\0';
  return record;
}

}  // namespace capi
