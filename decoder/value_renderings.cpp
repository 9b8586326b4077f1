#include "decoder/value_renderings.h"

namespace {

bool IsPlain(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte == ' ';
}

}  // namespace

void DumpBytes(BlockText& out, const uint8_t* bytes, uint32_t count) {
  bool runOpen = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (IsPlain(byte)) {
      if (runOpen) out.Put('>');
      out.Put(static_cast<char>(byte));
      runOpen = false;
    } else {
      out.Put(runOpen ? ' ' : '<');
      out.Hex(byte, 2);
      runOpen = true;
    }
  }
  if (runOpen) out.Put('>');
}

void DumpStruct(BlockText& out, const uint8_t* capiStruct) {
  if (capiStruct[0] == 0xFF) {
    DumpBytes(out, capiStruct + 3, capiStruct[1] | capiStruct[2] << 8);
  } else {
    DumpBytes(out, capiStruct + 1, capiStruct[0]);
  }
}
