// The input of capi-decode: CAPI messages in hex, in the forms people paste from logs,
// captures and bug reports, each message on one line or over several.
//
// Bytes are two hex digits each, written together (2b000100), apart (2b 00 01 00), with
// 0x (0x2b,0x00) or separated by commas (2b, 00); "|" and more hex after a message's bytes
// give the data block that its Data (Data64) points to. A dump with offsets (0000: 2b 00,
// 00000010 2b 00, xxd, hexdump -C, Wireshark, tcpdump -X) has its offset taken off and its
// text column left out; "*" repeats the line before it up to the next offset.
//
// A message needs its 8-byte header. Its Length says where it ends: it goes on over the
// lines that follow until it has that many bytes, and bytes past it on its last line are
// left out; in a dump, the lines after it up to the next offset 0 are too. A blank line,
// an offset 0 or the end of the input ends a message that is still short of its Length:
// it is decoded as far as it goes. Lines starting with "#" are comments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace capi_decode {

struct HexMessage {
  std::vector<uint8_t> Bytes;  // the message; Length may say more or less
  bool HasData = false;
  std::vector<uint8_t> Data;  // the bytes after "|"
};

struct HexError {
  unsigned Line;
  unsigned Column;  // from 1
  std::string Reason;
};

class HexReader {
 public:
  // One line of input, without its line end; the messages it completes and the errors it
  // finds are appended.
  void Add(std::string_view line, std::vector<HexMessage>& messages, std::vector<HexError>& errors);
  // The end of the input.
  void Finish(std::vector<HexMessage>& messages, std::vector<HexError>& errors);

 private:
  struct Pending {
    HexMessage Message;
    unsigned Line;
    unsigned Column;
  };

  // Adds BYTES to the pending message, which goes to MESSAGES once it has its Length.
  void Take(const std::vector<uint8_t>& bytes, std::vector<HexMessage>& messages);
  // Ends the pending message where it is.
  void End(std::vector<HexMessage>& messages, std::vector<HexError>& errors);
  // Reports a line that cannot be read; the message it was part of is left out.
  void Fail(HexError error, std::vector<HexError>& errors);

  unsigned line_ = 0;
  std::optional<Pending> pending_;
  bool dump_ = false;              // the line before had an offset
  bool skipping_ = false;          // the rest of a dump whose message is complete or broken
  uint64_t position_ = 0;          // the offset that the next line of the dump should have
  std::vector<uint8_t> lastLine_;  // of the dump, for "*"
  bool repeat_ = false;            // a "*" came after it
};

// The forms of input, for --help and after the first error.
extern const char* const kHexForms;

}  // namespace capi_decode
