// Buffered output to a stream, remembering whether every write succeeded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace capi_report {

class TextSink {
 public:
  explicit TextSink(std::FILE* file) : file_(file) {}
  // Collects into a string instead.
  explicit TextSink(std::string* text) : text_(text) {}
  ~TextSink() { Flush(); }
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  TextSink& operator<<(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) Flush();
    return *this;
  }
  TextSink& operator<<(char c) {
    buffer_.push_back(c);
    return *this;
  }
  TextSink& operator<<(uint64_t number) {
    return *this << std::string_view(std::to_string(number));
  }
  TextSink& operator<<(uint32_t number) { return *this << static_cast<uint64_t>(number); }

  // True when everything so far reached the stream.
  bool Flush();

 private:
  static constexpr std::size_t kFlushSize = 1 << 20;
  std::FILE* file_ = nullptr;
  std::string* text_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

// Length of the UTF-8 sequence that starts at text[i], or 0 when none does.
std::size_t Utf8Length(std::string_view text, std::size_t i);

// Appends text as UTF-8: bytes that are not UTF-8 are taken as Latin-1.
void AppendUtf8(std::string_view text, std::string& out);

// A JSON string literal with its quotes. Bytes that are not UTF-8 are taken as
// Latin-1. With `inScript` the text also stays inert inside an HTML script element.
void WriteJsonString(TextSink& out, std::string_view text, bool inScript = false);

}  // namespace capi_report
