#include "tools/capi-report/model/dump_text.h"

#include <algorithm>
#include <cstdio>

#include "decoder/value_renderings.h"

namespace capi_report {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string Rendering(std::string_view bytes) {
  StringSink sink;
  {
    protocol::TextBuilder out(sink);
    decoder::DumpBytes(out, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()));
    out.Flush();
  }
  return std::move(sink.Text());
}

std::string PrintableText(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F) {
      text += byte;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02x>", c);
      text += hex;
    }
  }
  return text;
}

std::optional<std::string> BytesOf(std::string_view rendering) {
  std::string bytes;
  std::size_t i = 0;
  while (i < rendering.size()) {
    if (rendering[i] != '<') {
      bytes += rendering[i++];
      continue;
    }
    // "<xx yy ...>": two lower-case hex digits per byte, one blank between.
    ++i;
    while (true) {
      if (i + 2 > rendering.size()) return std::nullopt;
      const int high = HexDigit(rendering[i]), low = HexDigit(rendering[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
      if (i < rendering.size() && rendering[i] == '>') {
        ++i;
        break;
      }
      if (i >= rendering.size() || rendering[i] != ' ') return std::nullopt;
      ++i;
    }
  }
  return bytes;
}

std::string PartyDigits(std::string_view rendering, bool calling) {
  if (rendering == "default") return {};
  const std::optional<std::string> bytes = BytesOf(rendering);
  if (!bytes || bytes->empty()) return std::string(rendering);
  std::size_t start = 1;
  // Octet 3 without its extension bit is followed by octet 3a.
  if (calling && (static_cast<unsigned char>((*bytes)[0]) & 0x80) == 0) start = 2;
  return PrintableText(std::string_view(*bytes).substr(std::min(start, bytes->size())));
}

}  // namespace capi_report
