// Reading back what the report compresses: base64 and raw deflate in fixed-Huffman
// blocks, the only kind the report writes (RFC 1951, 3.2.5 and 3.2.6).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace capi_report::test {

inline std::string FromBase64(std::string_view text) {
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;  // '=' padding
    bits = bits << 6 | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>(bits >> count);
    }
  }
  return bytes;
}

// None when the stream is not one final fixed-Huffman block, or breaks a rule.
inline std::optional<std::string> Inflate(std::string_view data) {
  std::size_t bit = 0;
  const auto take = [&](int n) -> std::optional<uint32_t> {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= data.size()) return std::nullopt;
      v |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1u) << i;
    }
    return v;
  };
  // Huffman codes are read most significant bit first.
  const auto code = [&](int n) -> std::optional<uint32_t> {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const auto b = take(1);
      if (!b) return std::nullopt;
      v = v << 1 | *b;
    }
    return v;
  };
  const auto symbol = [&]() -> std::optional<uint32_t> {
    auto v = code(7);
    if (!v) return std::nullopt;
    if (*v <= 0x17) return 256 + *v;
    const auto b8 = take(1);
    if (!b8) return std::nullopt;
    uint32_t v8 = *v << 1 | *b8;
    if (v8 >= 0x30 && v8 <= 0xBF) return v8 - 0x30;
    if (v8 >= 0xC0 && v8 <= 0xC7) return 280 + v8 - 0xC0;
    const auto b9 = take(1);
    if (!b9) return std::nullopt;
    const uint32_t v9 = v8 << 1 | *b9;
    if (v9 >= 0x190 && v9 <= 0x1FF) return 144 + v9 - 0x190;
    return std::nullopt;
  };
  static constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr uint16_t kDistanceBase[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  if (take(1) != 1u || take(2) != 1u) return std::nullopt;
  std::string out;
  while (true) {
    const auto s = symbol();
    if (!s) return std::nullopt;
    if (*s < 256) {
      out += static_cast<char>(*s);
      continue;
    }
    if (*s == 256) return out;
    if (*s > 285) return std::nullopt;
    const auto extra = take(kLengthExtra[*s - 257]);
    const auto d = code(5);
    if (!extra || !d || *d >= 30) return std::nullopt;
    const int distanceExtra = *d < 4 ? 0 : static_cast<int>(*d / 2 - 1);
    const auto dExtra = take(distanceExtra);
    if (!dExtra) return std::nullopt;
    const std::size_t length = kLengthBase[*s - 257] + *extra;
    const std::size_t distance = kDistanceBase[*d] + *dExtra;
    if (distance > out.size() || distance > 32768) return std::nullopt;
    for (std::size_t i = 0; i < length; ++i) out += out[out.size() - distance];
  }
}

}  // namespace capi_report::test
