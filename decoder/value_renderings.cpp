#include "decoder/value_renderings.h"

#include <array>
#include <cstring>

namespace decoder {

namespace {

// Letters, digits and the blank stand as themselves, whatever the locale.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) {
    plain[c] =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
  }
  return plain;
}();

// Bytes rendered per reserved span: at most three characters each.
constexpr uint32_t kChunk = 256;

}  // namespace

// Runs of plain bytes are copied whole; hex runs are written byte by byte.
void DumpBytes(protocol::TextBuilder& out, const uint8_t* bytes, uint32_t count) {
  static const char kDigits[] = "0123456789abcdef";
  bool runOpen = false;
  while (count > 0) {
    const uint32_t n = count < kChunk ? count : kChunk;
    char* const start = out.Reserve(3 * kChunk);
    char* at = start;
    for (uint32_t i = 0; i < n;) {
      uint32_t plainEnd = i;
      while (plainEnd < n && kPlain[bytes[plainEnd]]) ++plainEnd;
      if (plainEnd > i) {
        *at = '>';  // closes an open run, else overwritten by the first byte
        at += runOpen;
        std::memcpy(at, bytes + i, plainEnd - i);
        at += plainEnd - i;
        runOpen = false;
        i = plainEnd;
      }
      for (; i < n && !kPlain[bytes[i]]; ++i) {
        at[0] = runOpen ? ' ' : '<';
        at[1] = kDigits[bytes[i] >> 4];
        at[2] = kDigits[bytes[i] & 0x0F];
        at += 3;
        runOpen = true;
      }
    }
    out.Commit(static_cast<std::size_t>(at - start));
    bytes += n;
    count -= n;
  }
  if (runOpen) out.Put('>');
}

void DumpStruct(protocol::TextBuilder& out, const uint8_t* capiStruct) {
  if (capiStruct[0] == 0xFF) {
    DumpBytes(out, capiStruct + 3, capiStruct[1] | capiStruct[2] << 8);
  } else {
    DumpBytes(out, capiStruct + 1, capiStruct[0]);
  }
}

}  // namespace decoder
