#include "tools/redact/rendered_bytes.h"

#include <cstdint>

#include "decoder/value_renderings.h"

namespace redact {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Plain(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
}

class StringSink : public protocol::TextSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  void Take(const char* text, std::size_t length) override { text_.append(text, length); }

 private:
  std::string& text_;
};

}  // namespace

std::optional<std::string> ReadRendering(std::string_view text) {
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      if (!Plain(text[i])) return std::nullopt;
      bytes += text[i++];
      continue;
    }
    // "<xx yy ...>": two lower-case hex digits a byte, one blank between.
    ++i;
    for (;;) {
      if (text.size() - i < 3) return std::nullopt;
      const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes += static_cast<char>(high << 4 | low);
      i += 2;
      if (text[i++] == '>') break;
      if (text[i - 1] != ' ') return std::nullopt;
    }
  }
  return bytes;
}

std::string Render(std::string_view bytes) {
  std::string text;
  StringSink sink(text);
  protocol::TextBuilder out(sink);
  decoder::DumpBytes(out, reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<uint32_t>(bytes.size()));
  out.Flush();
  return text;
}

}  // namespace redact
