// The options as the module stores them: bracketed records in its writable
// data, "[TraceAll=" value "]" NUL and so on, whose value byte a byte editor or
// capi-options changes in the module file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// X(name, maximum, shipped, help), in the order of the records: the option as the user
// writes it, its largest value, its value byte as built, and what its values do, as
// capi-options' help says it (its lines apart by "\n"). The module's records, its option
// block, the values it reads and capi-options' help are made from this list.
#define CAPI_OPTIONS(X)                                                                       \
  X(TraceAll, 1, 0x01, "1: a record after every polling call; 0: only after notable results") \
  X(TraceData, 2, 0x01,                                                                       \
    "0: DATA_B3 messages left out; 1: shown with the data address;\n"                         \
    "2: shown with the data bytes")                                                           \
  X(CloseProt, 1, 0x01, "1: protocol file closed after every record; 0: kept open")           \
  X(TraceContext, 1, 0x00,                                                                    \
    "1: every record names its process and thread, a call record\n"                           \
    "also when the call began and how long it took; 0: not")                                  \
  /* the protocol file's limit in units of 64 MiB */                                          \
  X(ProtLimit, 127, 0x00,                                                                     \
    "N: the protocol file kept under N x 64 MiB, the one before kept\n"                       \
    "as c:\\capi2032.1.prt; 0: the protocol file only grows")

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
#define CAPI_OPTION_INDEX(name, maximum, shipped, help) k##name,
  CAPI_OPTIONS(CAPI_OPTION_INDEX)
#undef CAPI_OPTION_INDEX
      kOptionCount
};

inline constexpr std::array<OptionLayout, kOptionCount> kOptions = {{
#define CAPI_OPTION_LAYOUT(name, maximum, shipped, help) {#name, "[" #name "=", maximum, shipped},
    CAPI_OPTIONS(CAPI_OPTION_LAYOUT)
#undef CAPI_OPTION_LAYOUT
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

// The records in a file's bytes. A record is whole: its marker, exactly one value byte,
// "]" and NUL. The markers are given, so that the module can search with its own records
// and its file holds their text once.

// Whether `text` holds a whole record of the option of `marker` at `at`.
constexpr bool IsRecordAt(std::string_view text, std::size_t at, std::string_view marker) {
  return at <= text.size() && text.size() - at >= marker.size() + 3 &&
         text.substr(at, marker.size()) == marker && text[at + marker.size() + 1] == ']' &&
         text[at + marker.size() + 2] == '\0';
}

struct RecordsFound {
  std::size_t Count = 0;
  std::size_t ValueAt = 0;  // the first one's value byte
};
constexpr RecordsFound FindRecords(std::string_view text, std::string_view marker) {
  RecordsFound found;
  for (std::size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    if (!IsRecordAt(text, at, marker)) continue;
    if (found.Count++ == 0) found.ValueAt = at + marker.size();
  }
  return found;
}

// A file that holds any one of the records is a trace module: this one, or one of an
// earlier release with fewer options.
constexpr bool HoldsOptionRecords(std::string_view text,
                                  std::span<const std::string_view> markers) {
  for (std::string_view marker : markers) {
    if (FindRecords(text, marker).Count > 0) return true;
  }
  return false;
}

// The markers of kOptions, in its order.
inline constexpr std::array<std::string_view, kOptionCount> kOptionMarkers = [] {
  std::array<std::string_view, kOptionCount> markers{};
  for (std::size_t i = 0; i < kOptionCount; ++i) markers[i] = kOptions[i].Marker;
  return markers;
}();

}  // namespace capi
