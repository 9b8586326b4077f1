// What a protocol file holds once it is read: call records, message blocks and
// the lines that belong to neither. Texts are views into the protocol's own
// storage, so a Protocol must outlive nothing it hands out.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace capi_report {

// The decoder's notes inside a parameter value.
enum class MarkerKind : uint8_t {
  None,
  Missing,     // [missing: message ends at byte N]         First = N
  Cut,         // ... [cut: K of M bytes]                    First = K, Second = M
  Unreadable,  // [unreadable: N bytes at 0xADDR]            First = N, Second = ADDR
};

struct Marker {
  MarkerKind Kind = MarkerKind::None;
  uint32_t First = 0;
  uint32_t Second = 0;
};

// One parameter line of a message block. The members of a nested struct follow
// their struct in the same list, one depth further in.
struct Parameter {
  std::string_view Name;
  std::string_view Value;  // the text after "= "; empty for a struct whose members follow
  uint32_t Line = 0;
  uint8_t Depth = 1;
  bool HasMembers = false;  // a struct line without "=": its members follow
  Marker Note;
};

struct CallRecord {
  std::string_view Name;  // "CAPI_REGISTER", ...
  // The result code; CAPI_INSTALLED has one only for TRUE (0).
  std::optional<uint32_t> Result;
  // In the order of the record's lines: "ApplID" -> "1", "CAPI" -> "2.0", ...
  std::vector<std::pair<std::string_view, std::string_view>> Values;

  std::optional<std::string_view> Value(std::string_view key) const;
};

struct MessageRecord {
  std::string_view Name;  // "CONNECT_REQ", or "UNKNOWN_0x14_0x81"
  uint32_t ApplId = 0;
  uint32_t Number = 0;
  uint32_t Length = 0;
  std::string_view Time;    // "01:02:03:45" as written
  uint32_t Hundredths = 0;  // the same time in hundredths of a second
  std::vector<Parameter> Params;

  bool Unknown() const { return Name.starts_with("UNKNOWN_"); }
  // The first parameter of that name at the top level, or null.
  const Parameter* Find(std::string_view name) const;
  // A top-level WordValue or DwordValue as a number.
  std::optional<uint32_t> Number32(std::string_view name) const;
};

struct Record {
  uint32_t Line = 0;  // the record's first line
  // The record ends before all its lines were there (file cut, record interrupted).
  bool Incomplete = false;
  std::variant<CallRecord, MessageRecord> Body;

  const CallRecord* Call() const { return std::get_if<CallRecord>(&Body); }
  const MessageRecord* Message() const { return std::get_if<MessageRecord>(&Body); }
};

struct UnparsedLine {
  uint32_t Line = 0;
  std::string_view Text;
};

struct Protocol {
  std::vector<Record> Records;  // in the order of the file
  std::vector<UnparsedLine> Unparsed;
  uint32_t LineCount = 0;

  // Storage behind every view above.
  std::unique_ptr<const std::string> Text;
  std::deque<std::string> Composed;  // texts that span lines
};

// A parsed number of the form "0x1f" (as message blocks show values), or none.
std::optional<uint32_t> ParseHex(std::string_view text);

}  // namespace capi_report
