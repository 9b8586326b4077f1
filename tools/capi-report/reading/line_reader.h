// The lines of a protocol file, read block by block in bounded memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace capi_report {

// A line longer than this keeps only its first kLineKept bytes: more than the
// longest line the module writes (a data dump of 65535 bytes, three characters
// each), far less than a foreign text without line ends can be.
inline constexpr std::size_t kLineKept = 256 * 1024;

struct Line {
  uint32_t Number = 0;     // from 1, counted on from the files before
  std::string_view Text;   // without its line end; cut to kLineKept bytes
  uint64_t Length = 0;     // the whole line's length, without its line end
  bool Terminated = true;  // false for a last line without a line end
};

class LineReader {
 public:
  // The lines are numbered on after `linesBefore` (those of the files before it).
  explicit LineReader(std::FILE* file, uint32_t linesBefore = 0);

  // The next line; false at the end of the file or after a read error. A UTF-8
  // byte order mark at the start is no part of the first line. LF and CR LF both
  // end a line. The text stays valid until the next call.
  bool Next(Line& line);

  bool Failed() const { return failed_; }
  uint64_t BytesRead() const { return bytesRead_; }

 private:
  // Reads more of the file behind what is kept; false when nothing more came.
  bool Fill();
  // Skips the rest of a line longer than kLineKept, counting its bytes.
  void SkipLongLine(Line& line);

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread data is buffer_[begin_, end_)
  std::size_t end_ = 0;
  std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line feed
  std::string longLine_;
  uint32_t number_ = 0;
  uint64_t bytesRead_ = 0;
  bool atStart_ = true;
  bool eof_ = false;
  bool failed_ = false;
};

}  // namespace capi_report
