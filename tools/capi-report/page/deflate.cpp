#include "tools/capi-report/page/deflate.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace capi_report {
namespace {

constexpr uint32_t kWindow = 32768;
constexpr uint32_t kShortest = 4;  // shorter matches are found by chance only
constexpr uint32_t kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kChainDepth = 8;        // candidates tried per position
constexpr uint32_t kGoodEnough = 64;  // a match this long ends the search

// The fixed Huffman code (RFC 1951, 3.2.6) of a literal/length symbol, bit-reversed
// for the least-significant-bit-first stream.
struct Code {
  uint16_t Bits = 0;
  uint8_t Length = 0;
};

uint16_t Reverse(uint32_t code, int length) {
  uint32_t out = 0;
  for (int i = 0; i < length; ++i) out |= ((code >> i) & 1u) << (length - 1 - i);
  return static_cast<uint16_t>(out);
}

struct Tables {
  std::array<Code, 288> Symbol{};
  std::array<Code, 30> Distance{};
  // Lengths 3 to 258: symbol - 257 and extra bits.
  std::array<uint8_t, 259> LengthCode{};
  static constexpr std::array<uint16_t, 29> kLengthBase = {
      3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::array<uint8_t, 29> kLengthExtra = {
      0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr std::array<uint16_t, 30> kDistanceBase = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                             4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                             9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

  Tables() {
    for (uint32_t s = 0; s < 288; ++s) {
      if (s < 144) {
        Symbol[s] = {Reverse(0x30 + s, 8), 8};
      } else if (s < 256) {
        Symbol[s] = {Reverse(0x190 + s - 144, 9), 9};
      } else if (s < 280) {
        Symbol[s] = {Reverse(s - 256, 7), 7};
      } else {
        Symbol[s] = {Reverse(0xC0 + s - 280, 8), 8};
      }
    }
    for (uint32_t d = 0; d < 30; ++d) Distance[d] = {Reverse(d, 5), 5};
    for (uint32_t code = 0; code < 29; ++code) {
      const uint32_t end = code + 1 < 29 ? kLengthBase[code + 1] : 259;
      for (uint32_t length = kLengthBase[code]; length < end; ++length) {
        LengthCode[length] = static_cast<uint8_t>(code);
      }
    }
    LengthCode[258] = 28;
  }

  static uint32_t DistanceCode(uint32_t distance) {
    uint32_t code = 0;
    while (code + 1 < 30 && kDistanceBase[code + 1] <= distance) ++code;
    return code;
  }
};

const Tables& FixedTables() {
  static const Tables tables;
  return tables;
}

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  void Put(uint32_t bits, int count) {
    buffer_ |= uint64_t{bits} << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      char bytes[4];
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(buffer_ >> (8 * i));
      out_.append(bytes, 4);
      buffer_ >>= 32;
      filled_ -= 32;
    }
  }

  void Finish() {
    while (filled_ > 0) {
      out_ += static_cast<char>(buffer_);
      buffer_ >>= 8;
      filled_ = filled_ > 8 ? filled_ - 8 : 0;
    }
  }

 private:
  std::string& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

uint32_t Hash(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

void Deflate(std::string_view input, std::string& out) {
  const Tables& t = FixedTables();
  // Distances up to 256 from a table; longer ones by their top bits.
  static const std::array<uint8_t, 512> kDistanceCodes = [] {
    std::array<uint8_t, 512> codes{};
    for (uint32_t d = 1; d <= 256; ++d)
      codes[d - 1] = static_cast<uint8_t>(Tables::DistanceCode(d));
    for (uint32_t top = 2; top < 256; ++top) {
      codes[256 + top] = static_cast<uint8_t>(Tables::DistanceCode((top << 7) + 1));
    }
    return codes;
  }();

  BitWriter bits(out);
  bits.Put(1, 1);  // the final block
  bits.Put(1, 2);  // fixed Huffman codes

  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  const uint32_t size = static_cast<uint32_t>(input.size());
  std::vector<int32_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<int32_t> previous(kWindow, -1);

  const auto literal = [&](unsigned char c) {
    const Code& code = t.Symbol[c];
    bits.Put(code.Bits, code.Length);
  };
  const auto insert = [&](uint32_t at) {
    if (at + 4 > size) return;
    const uint32_t h = Hash(data + at);
    previous[at % kWindow] = head[h];
    head[h] = static_cast<int32_t>(at);
  };

  uint32_t at = 0;
  while (at < size) {
    uint32_t bestLength = 0, bestDistance = 0;
    if (at + 4 <= size) {
      const uint32_t h = Hash(data + at);
      int32_t candidate = head[h];
      const uint32_t limit = std::min(kMaxMatch, size - at);
      for (int depth = 0; depth < kChainDepth && candidate >= 0; ++depth) {
        const uint32_t from = static_cast<uint32_t>(candidate);
        if (at - from > kWindow - 1) break;
        if (data[from + bestLength] == data[at + bestLength]) {
          uint32_t length = 0;
          while (length < limit && data[from + length] == data[at + length]) ++length;
          if (length > bestLength) {
            bestLength = length;
            bestDistance = at - from;
            if (length >= kGoodEnough || length == limit) break;
          }
        }
        const int32_t next = previous[from % kWindow];
        if (next >= candidate) break;  // the slot was taken by a newer position
        candidate = next;
      }
      previous[at % kWindow] = head[h];
      head[h] = static_cast<int32_t>(at);
    }
    if (bestLength < kShortest) {
      literal(data[at]);
      at += 1;
      continue;
    }
    const uint32_t lengthCode = t.LengthCode[bestLength];
    const Code& symbol = t.Symbol[257 + lengthCode];
    bits.Put(symbol.Bits, symbol.Length);
    if (Tables::kLengthExtra[lengthCode] != 0) {
      bits.Put(bestLength - Tables::kLengthBase[lengthCode], Tables::kLengthExtra[lengthCode]);
    }
    const uint32_t distanceCode = bestDistance <= 256
                                      ? kDistanceCodes[bestDistance - 1]
                                      : kDistanceCodes[256 + ((bestDistance - 1) >> 7)];
    bits.Put(t.Distance[distanceCode].Bits, 5);
    if (Tables::kDistanceExtra[distanceCode] != 0) {
      bits.Put(bestDistance - Tables::kDistanceBase[distanceCode],
               Tables::kDistanceExtra[distanceCode]);
    }
    for (uint32_t k = 1; k < bestLength; ++k) insert(at + k);
    at += bestLength;
  }
  const Code& end = t.Symbol[256];
  bits.Put(end.Bits, end.Length);
  bits.Finish();
}

}  // namespace capi_report
