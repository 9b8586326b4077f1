// Text for the user, kept in UTF-8 inside the tools. On Windows a console gets it through
// its own wide output, which shows every name whatever the console's code page; a file, a
// pipe, Wine's redirected output and every other system get the UTF-8 bytes.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tool {

void WriteText(std::FILE* stream, std::string_view text);

// A std::ostream over WriteText, written out at the end of every line and when destroyed.
class LineBuffer : public std::streambuf {
 public:
  explicit LineBuffer(std::FILE* stream) : stream_(stream) {}
  ~LineBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::FILE* stream_;
  std::string text_;
};

struct LineBufferMember {
  explicit LineBufferMember(std::FILE* stream) : Buffer(stream) {}
  LineBuffer Buffer;
};

class ConsoleStream : private LineBufferMember, public std::ostream {
 public:
  explicit ConsoleStream(std::FILE* stream) : LineBufferMember(stream), std::ostream(&Buffer) {}
};

}  // namespace tool
