#include "decoder/value_renderings.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {

namespace {

// Letters, digits and the blank stand as themselves, whatever the locale.
constexpr bool Plain(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
}
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = Plain(c);
  return plain;
}();

// A byte of a hex run: a blank and its two digits (the run's first blank becomes "<"),
// four bytes stored so that one copy of fixed size writes it.
struct HexPiece {
  char Text[4];
};
constexpr auto kHexPieces = [] {
  std::array<HexPiece, 256> pieces{};
  constexpr char kDigits[] = "0123456789abcdef";
  for (int c = 0; c < 256; ++c) pieces[c] = HexPiece{{' ', kDigits[c >> 4], kDigits[c & 0x0F]}};
  return pieces;
}();

inline void PutHex(char* at, uint8_t byte) {
  std::memcpy(at, kHexPieces[byte].Text, sizeof(HexPiece));
}

// Bytes rendered per reserved span: at most three characters each, and the copies of
// fixed size below write up to kSlack characters past the text.
constexpr uint32_t kChunk = 256;
constexpr uint32_t kSlack = 32;
static_assert(3 * kChunk + kSlack <= protocol::TextBuilder::kCapacity);
constexpr uint32_t kPlainCopy = 32;  // the longest plain run copied in one go
constexpr uint32_t kHexCopy = 8;     // the longest hex run written in one go

// Bit j of the map: byte j of the chunk is plain. One word more than the chunk needs,
// zero, so that a window may start anywhere in the chunk.
constexpr uint32_t kMapWords = kChunk / 64 + 1;
using PlainMap = uint64_t[kMapWords];

void MapPlain(const uint8_t* bytes, uint32_t n, PlainMap& map) {
  uint32_t j = 0;
#if defined(__SSE2__)
  // A range test per byte: (c - low) as unsigned no more than (high - low).
  const auto in = [](__m128i v, char low, char span) {
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_subs_epu8(shifted, _mm_set1_epi8(span)), _mm_setzero_si128());
  };
  const auto sixteen = [&](uint32_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i letter = in(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
    const __m128i plain = _mm_or_si128(_mm_or_si128(letter, in(v, '0', '9' - '0')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(plain))};
  };
  for (; j + 64 <= n; j += 64) {
    map[j >> 6] =
        sixteen(j) | sixteen(j + 16) << 16 | sixteen(j + 32) << 32 | sixteen(j + 48) << 48;
  }
  for (; j + 16 <= n; j += 16) map[j >> 6] |= sixteen(j) << (j & 63);
#endif
  for (; j < n; ++j) map[j >> 6] |= uint64_t{kPlain[bytes[j]]} << (j & 63);
}

// The 64 bits of the map from bit `at` on (at < kChunk).
inline uint64_t Window(const PlainMap& map, uint32_t at) {
  const uint32_t word = at >> 6, shift = at & 63;
  return map[word] >> shift | (map[word + 1] << (63 - shift)) << 1;  // no shift by 64
}

// How many bytes from `at` (< n) on, before `n`, are plain, or are not: runs longer
// than a window are rare.
inline uint32_t RunLength(const PlainMap& map, uint32_t at, uint32_t n, bool plain) {
  const uint64_t flip = plain ? 0 : ~uint64_t{0};
  uint32_t length = 0;
  for (;;) {
    const auto same = static_cast<uint32_t>(std::countr_one(Window(map, at + length) ^ flip));
    length += same;
    if (same < 64 || at + length >= n) break;
  }
  return length < n - at ? length : n - at;
}

}  // namespace

// The bytes go by runs, plain and hex in turn, each found in a map of which bytes are
// plain and written with copies of fixed size: the bytes of a data block mix text and
// binary, and a branch per byte would be mispredicted at every change.
void ByteDump::Add(const uint8_t* bytes, uint32_t count) {
  bool open = runOpen_;
  while (count > 0) {
    const uint32_t n = count < kChunk ? count : kChunk;
    PlainMap map = {};
    MapPlain(bytes, n, map);
    char* const start = out_.Reserve(3 * kChunk + kSlack);
    char* at = start;
    for (uint32_t i = 0; i < n;) {
      // A plain run, perhaps empty (only where a chunk starts), closes an open hex run.
      // One window of the map mostly gives the hex run after it as well.
      const uint64_t window = Window(map, i);
      const auto ones = static_cast<uint32_t>(std::countr_one(window));
      const uint32_t plain = ones < 64 ? ones : RunLength(map, i, n, true);
      const bool closes = open && plain != 0;
      *at = '>';  // else overwritten
      at += closes;
      if (plain <= kPlainCopy && i + kPlainCopy <= n) {
        std::memcpy(at, bytes + i, kPlainCopy);
      } else {
        std::memcpy(at, bytes + i, plain);
      }
      at += plain;
      i += plain;
      open = open && !closes;
      if (i == n) break;
      const auto zeros = static_cast<uint32_t>(std::countr_zero(ones < 64 ? window >> ones : 0));
      const uint32_t hex =
          ones + zeros < 64 ? (zeros < n - i ? zeros : n - i) : RunLength(map, i, n, false);
      char* const first = at;
      if (hex <= kHexCopy && i + kHexCopy <= n) {
        for (uint32_t k = 0; k < kHexCopy; ++k) PutHex(at + 3 * k, bytes[i + k]);
      } else {
        for (uint32_t k = 0; k < hex; ++k) PutHex(at + 3 * k, bytes[i + k]);
      }
      if (!open) *first = '<';
      at += 3 * hex;
      i += hex;
      open = true;
    }
    out_.Commit(static_cast<std::size_t>(at - start));
    bytes += n;
    count -= n;
  }
  runOpen_ = open;
}

void ByteDump::End() {
  if (runOpen_) out_.Put('>');
  runOpen_ = false;
}

void DumpBytes(protocol::TextBuilder& out, const uint8_t* bytes, uint32_t count) {
  ByteDump dump(out);
  dump.Add(bytes, count);
  dump.End();
}

void DumpStruct(protocol::TextBuilder& out, const uint8_t* capiStruct) {
  if (capiStruct[0] == 0xFF) {
    DumpBytes(out, capiStruct + 3, capiStruct[1] | capiStruct[2] << 8);
  } else {
    DumpBytes(out, capiStruct + 1, capiStruct[0]);
  }
}

}  // namespace decoder
