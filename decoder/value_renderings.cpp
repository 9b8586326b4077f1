#include "decoder/value_renderings.h"

#include "decoder/text_piece.h"

namespace {

bool IsPlain(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte == ' ';
}

}  // namespace

void DumpBytes(CapiTracer* tracer, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  // One byte adds at most three characters, the close of a run one more.
  TextPiece<512> piece;
  bool runOpen = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (piece.Size() > piece.kCapacity - 4) piece.AppendTo(tracer);
    const uint8_t byte = bytes[i];
    if (IsPlain(byte)) {
      if (runOpen) piece.Put('>');
      piece.Put(static_cast<char>(byte));
      runOpen = false;
    } else {
      piece.Put(runOpen ? ' ' : '<');
      piece.Hex(byte, 2);
      runOpen = true;
    }
  }
  if (runOpen) piece.Put('>');
  piece.AppendTo(tracer);
}

void DumpStruct(CapiTracer* tracer, const uint8_t* capiStruct) {
  if (capiStruct[0] == 0xFF) {
    DumpBytes(tracer, capiStruct + 3, capiStruct[1] | capiStruct[2] << 8);
  } else {
    DumpBytes(tracer, capiStruct + 1, capiStruct[0]);
  }
}
