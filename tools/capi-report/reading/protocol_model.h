// What a protocol file holds once it is read: call records, message blocks and
// the lines that belong to neither. The parser hands them out one by one; their
// texts are views that stay valid only while the record is being handled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  uint64_t Second = 0;  // an address of the 64-bit module's Data64 has more than 32 bits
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

// Who wrote a record, from the end of its first line: "  [pid P tid T]" after a
// message block's header, "  [pid P tid T YYYY-MM-DD HH:MM:SS.mmm +D us]" after a
// call record's result (the option TraceContext).
struct WriterContext {
  uint32_t Process = 0;
  uint32_t Thread = 0;
  // The local time at which the call began, as written, and what the forwarded
  // call took; empty and 0 in the short form.
  std::string_view At;
  uint64_t TookUs = 0;
  uint32_t MsOfDay = 0;  // the time of At in milliseconds since midnight

  bool Timed() const { return !At.empty(); }
};

struct Record {
  // Lost: the module's note that it could not write records, "[N records lost]".
  enum class Kind : uint8_t { Call, Message, Lost };

  uint32_t Line = 0;      // the record's first line
  uint32_t LastLine = 0;  // its last line
  // The record ends before all its lines were there (file cut, record interrupted).
  bool Incomplete = false;
  std::optional<WriterContext> Context;
  Kind Type = Kind::Call;
  // The one that Type names; the other is left empty.
  CallRecord CallPart;
  MessageRecord MessagePart;
  uint64_t LostRecords = 0;  // of a Lost record

  const CallRecord* Call() const { return Type == Kind::Call ? &CallPart : nullptr; }
  const MessageRecord* Message() const { return Type == Kind::Message ? &MessagePart : nullptr; }
};

struct UnparsedLine {
  uint32_t Line = 0;
  std::string_view Text;  // cut to its first kLineKept bytes when longer
  uint64_t Length = 0;    // the whole line's length in bytes
};

// What the first records of a protocol file show of when they were written: the
// time stamp of its first message block and, with the writers' context, the date
// and time at which its first call record's call began.
struct FileStart {
  std::optional<uint32_t> Hundredths;
  std::string At;  // as written: "2024-05-06 07:08:09.123"; empty for none
};

// The date and time of a context's At ("2024-05-06 07:08:09.123") in milliseconds
// since 1970-01-01 00:00 of the writer's clock, or none.
std::optional<int64_t> MillisecondsOf(std::string_view at);

// A parsed number of the form "0x1f" (as message blocks show values), or none.
std::optional<uint32_t> ParseHex(std::string_view text);

}  // namespace capi_report
