#include "tools/capi-report/page/base64.h"

#include <cstdint>

namespace capi_report {

void AppendBase64(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 3 * 3;
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* to = out.data() + start;
  for (std::size_t i = 0; i < whole; i += 3) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    to[0] = kDigits[v >> 18];
    to[1] = kDigits[(v >> 12) & 63];
    to[2] = kDigits[(v >> 6) & 63];
    to[3] = kDigits[v & 63];
    to += 4;
  }
  const std::size_t rest = bytes.size() - whole;
  if (rest == 0) return;
  const uint32_t v = uint32_t{data[whole]} << 16 | (rest == 2 ? uint32_t{data[whole + 1]} << 8 : 0);
  to[0] = kDigits[v >> 18];
  to[1] = kDigits[(v >> 12) & 63];
  to[2] = rest == 2 ? kDigits[(v >> 6) & 63] : '=';
  to[3] = '=';
}

}  // namespace capi_report
