#include "tools/capi-decode/hex_line.h"

namespace capi_decode {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes as two hex digits each; blanks may stand between bytes, not inside one.
const char* ParseBytes(const std::string& text, std::vector<uint8_t>& bytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    const int high = HexDigit(text[i]);
    if (high < 0) return "not hex";
    if (i + 1 >= text.size() || IsBlank(text[i + 1])) return "odd number of hex digits";
    const int low = HexDigit(text[i + 1]);
    if (low < 0) return "not hex";
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    i += 2;
  }
  return nullptr;
}

}  // namespace

HexLine ParseHexLine(const std::string& line) {
  HexLine result;
  std::size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  if (first == line.size() || line[first] == '#') return result;

  const std::size_t bar = line.find('|');
  const std::string message = line.substr(0, bar);
  result.Reason = ParseBytes(message, result.Message);
  if (result.Reason == nullptr && bar != std::string::npos) {
    result.HasData = true;
    result.Reason = ParseBytes(line.substr(bar + 1), result.Data);
  }
  if (result.Reason == nullptr && result.Message.size() < 8) result.Reason = "fewer than 8 bytes";
  result.Kind = result.Reason == nullptr ? HexLine::kMessage : HexLine::kBad;
  return result;
}

}  // namespace capi_decode
