// The protocol's text form: the layout that the writers (the call records, the decoder's
// message blocks, the writer's own notes) give their records and that every reader of a
// protocol (capi-report, the tests) takes them apart by.
//
//   CONNECT_REQ                ID=001 #0x0001 LEN=0043     01:02:03:45  [pid 9 tid 1]
//     Controller/PLCI/NCCI            = 0x1
//     BProtocol
//      B1protocol                     = 0x0
//     BC                              = <01> [cut: 1 of 2 bytes]
//
//   CAPI_RELEASE: 0x0000  [pid 9 tid 1 2024-05-06 07:08:09.123 +15 us]
//
//   [3 records lost]
#pragma once

#include <cstddef>
#include <string_view>

namespace protocol::text_form {

// A message block's header line: the name in a field of kNameWidth, then the ApplID,
// the message number in hex and the length, each of at least the digits given, then
// the time since the system started, "H:MM:SS:hh" with hours of at least two digits.
inline constexpr std::size_t kNameWidth = 26;
inline constexpr std::string_view kApplId = " ID=";
inline constexpr int kApplIdDigits = 3;
inline constexpr std::string_view kNumber = " #0x";
inline constexpr int kNumberDigits = 4;
inline constexpr std::string_view kLength = " LEN=";
inline constexpr int kLengthDigits = 4;
inline constexpr std::string_view kBeforeTime = "     ";
inline constexpr char kTimeSeparator = ':';
// A message the catalogue does not know: "UNKNOWN_0xCC_0xSS", its parameter bytes in
// one line of that label.
inline constexpr std::string_view kUnknownCommand = "UNKNOWN_0x";
inline constexpr std::string_view kUnknownSubcommand = "_0x";
inline constexpr std::size_t kUnknownNameSize =
    kUnknownCommand.size() + 2 + kUnknownSubcommand.size() + 2;  // two hex digits each
inline constexpr std::string_view kUnknownBytes = "Bytes";

// A parameter line: two blanks at the top level and one more for a nested struct's
// members, then the label padded with blanks so that indentation and label fill
// kLineStart characters at every depth, then kValueMark and the value. A nested
// struct's own line ends after its padded label.
inline constexpr std::size_t kLineStart = 33;
inline constexpr std::size_t kDeepest = 2;  // the members of a nested struct
inline constexpr std::string_view kValueMark = " = ";
inline constexpr std::string_view kHexValue = "0x";      // before a number's hex digits
inline constexpr std::string_view kDefault = "default";  // an empty struct

// Where the message ends before a parameter.
inline constexpr std::string_view kMissing = "[missing: message ends at byte ";
inline constexpr std::string_view kMissingEnd = "]";
// A data block that could not be read at all.
inline constexpr std::string_view kUnreadable = "[unreadable: ";
inline constexpr std::string_view kUnreadableAt = " bytes at 0x";
inline constexpr std::string_view kUnreadableEnd = "]";
// After the bytes shown of a struct that the message cuts short or of a data block
// that stopped being readable: " [cut: K of M bytes]".
inline constexpr std::string_view kCut = " [cut: ";
inline constexpr std::string_view kCutOf = " of ";
inline constexpr std::string_view kCutEnd = " bytes]";

// The writers' context at the end of a record's first line (TraceContext 1):
// "  [pid P tid T]" after a message block's header, and after a call record's first
// line "  [pid P tid T YYYY-MM-DD HH:MM:SS.mmm +D us]", when the call began and what
// the forwarded call took in whole microseconds.
inline constexpr std::string_view kContextGap = "  ";  // between the line and its context
inline constexpr std::string_view kContextOpen = "  [pid ";
static_assert(kContextOpen.starts_with(kContextGap));
inline constexpr std::string_view kContextThread = " tid ";
inline constexpr std::string_view kContextTook = " +";
inline constexpr std::string_view kContextTookEnd = " us";
inline constexpr std::string_view kContextClose = "]";
inline constexpr std::string_view kContextBeganExample = "2024-05-06 07:08:09.123";
inline constexpr std::size_t kContextBeganSize = kContextBeganExample.size();

// The writer's note of the records it had to drop, a record of its own: "[N records
// lost]". Readers take the singular too.
inline constexpr std::string_view kLostOpen = "[";
inline constexpr std::string_view kLostEnd = " records lost]";
inline constexpr std::string_view kLostOneEnd = " record lost]";

}  // namespace protocol::text_form
