#include "decoder/message_trace.h"

#include <cstring>

#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"
#include "decoder/text_piece.h"
#include "decoder/value_renderings.h"
#include "protocol/protocol_writer.h"

namespace {

// The walk over one message.
struct MessageCursor {
  uint8_t Command;
  uint8_t Subcommand;
  uint32_t Position;        // offset of the next parameter in the message
  uint32_t LayoutPosition;  // index of the current layout entry
  const uint8_t* Layout;
  const uint8_t* Message;
  uint32_t End;  // no read reaches this offset
  bool Stopped;  // a parameter did not lie wholly below End: the walk is over
  DataSource Data;
};

// Long enough for the header line and any parameter line without its byte string.
using Line = TextPiece<160>;

constexpr uint8_t kDataB3 = 0x86;

uint32_t Word(const uint8_t* at) {
  return at[0] | at[1] << 8;
}
uint32_t Dword(const uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

bool Inside(const MessageCursor& cursor, uint32_t length) {
  return cursor.Position <= cursor.End && length <= cursor.End - cursor.Position;
}

bool LeftOut(const CapiTracer* tracer, const uint8_t* message) {
  return tracer->TraceData == 0 && message[4] == kDataB3;
}

void EndMissing(CapiTracer* tracer, Line& line, MessageCursor& cursor) {
  line.Put("[missing: message ends at byte ");
  line.Decimal(cursor.End);
  line.Put("]\n");
  line.AppendTo(tracer);
  cursor.Stopped = true;
}

void PrintValue(CapiTracer* tracer, Line& line, MessageCursor& cursor, uint32_t size) {
  line.Put(" = ");
  if (!Inside(cursor, size)) return EndMissing(tracer, line, cursor);
  const uint8_t* at = cursor.Message + cursor.Position;
  line.Put("0x");
  line.Hex(size == 1 ? at[0] : size == 2 ? Word(at) : Dword(at));
  line.Put('\n');
  line.AppendTo(tracer);
  cursor.Position += size;
}

// Data with TraceData 2: the data block itself, DataLength bytes long.
void PrintDataBlock(CapiTracer* tracer, Line& line, MessageCursor& cursor) {
  if (!Inside(cursor, 4 + 2)) return PrintValue(tracer, line, cursor, 4);
  const uint32_t address = Dword(cursor.Message + cursor.Position);
  const uint32_t count = Word(cursor.Message + cursor.Position + 4);
  line.Put(" = ");
  if (count != 0) {
    const uint8_t* block = cursor.Data.Read(cursor.Data.Context, address, count);
    if (block != nullptr) {
      line.AppendTo(tracer);
      DumpBytes(tracer, block, count);
    } else {
      line.Put("[unreadable: ");
      line.Decimal(count);
      line.Put(" bytes at 0x");
      line.Hex(address);
      line.Put(']');
    }
  }
  line.Put('\n');
  line.AppendTo(tracer);
  cursor.Position += 4;
}

void PrintOpaqueStruct(CapiTracer* tracer, Line& line, MessageCursor& cursor) {
  line.Put(" = ");
  if (!Inside(cursor, 1)) return EndMissing(tracer, line, cursor);
  const uint8_t* at = cursor.Message + cursor.Position;
  if (at[0] == 0) {
    line.Put("default\n");
    line.AppendTo(tracer);
    cursor.Position += 1;
    return;
  }
  const uint32_t prefix = at[0] == 0xFF ? 3 : 1;
  if (!Inside(cursor, prefix)) return EndMissing(tracer, line, cursor);
  const uint32_t declared = prefix == 3 ? Word(at + 1) : at[0];
  const uint32_t start = cursor.Position + prefix;
  const uint32_t shown = declared <= cursor.End - start ? declared : cursor.End - start;
  line.AppendTo(tracer);
  if (shown == declared) {
    DumpStruct(tracer, at);
    line.Put('\n');
    cursor.Position = start + declared;
  } else {
    DumpBytes(tracer, at + prefix, shown);
    line.Put(" [cut: ");
    line.Decimal(shown);
    line.Put(" of ");
    line.Decimal(declared);
    line.Put(" bytes]\n");
    cursor.Stopped = true;
  }
  line.AppendTo(tracer);
}

// Moves LayoutPosition from a nested struct's entry onto the end of its member list.
void SkipNestedParameters(MessageCursor& cursor) {
  cursor.LayoutPosition += 1;
  int count = 1;
  do {
    cursor.LayoutPosition += 1;
    const ParamKind kind = ParameterTable[cursor.Layout[cursor.LayoutPosition]].Kind;
    if (kind == NestedStruct) count += 1;
    if (kind == EndOfList) count -= 1;
  } while (count != 0);
}

void PrintParameters(CapiTracer* tracer, MessageCursor& cursor, int depth);

void PrintNestedStruct(CapiTracer* tracer, Line& line, MessageCursor& cursor, int depth) {
  if (!Inside(cursor, 1)) {
    line.Put(" = ");
    return EndMissing(tracer, line, cursor);
  }
  const uint8_t first = cursor.Message[cursor.Position];
  if (first == 0) {
    line.Put(" = default\n");
    line.AppendTo(tracer);
    cursor.Position += 1;
    SkipNestedParameters(cursor);
    return;
  }
  const uint32_t prefix = first == 0xFF ? 3 : 1;
  if (!Inside(cursor, prefix)) {
    line.Put(" = ");
    return EndMissing(tracer, line, cursor);
  }
  line.Put('\n');
  line.AppendTo(tracer);
  // The declared length is not used: the members follow one after the other.
  cursor.Position += prefix;
  cursor.LayoutPosition += 1;
  PrintParameters(tracer, cursor, depth + 1);
}

void PrintParameters(CapiTracer* tracer, MessageCursor& cursor, int depth) {
  // Indentation and name field fill 33 characters at every depth.
  const std::size_t width = static_cast<std::size_t>(32 - depth);
  while (!cursor.Stopped) {
    const ParameterEntry& entry = ParameterTable[cursor.Layout[cursor.LayoutPosition]];
    if (entry.Kind == EndOfList) return;
    Line line;
    line.Blanks(static_cast<std::size_t>(depth) + 1);
    line.Field(entry.Name, width);
    switch (entry.Kind) {
      case ByteValue:
        PrintValue(tracer, line, cursor, 1);
        break;
      case WordValue:
        PrintValue(tracer, line, cursor, 2);
        break;
      case DwordValue:
        if (tracer->TraceData == 2 && std::strcmp(entry.Name, "Data") == 0) {
          PrintDataBlock(tracer, line, cursor);
        } else {
          PrintValue(tracer, line, cursor, 4);
        }
        break;
      case OpaqueStruct:
        PrintOpaqueStruct(tracer, line, cursor);
        break;
      case NestedStruct:
        PrintNestedStruct(tracer, line, cursor, depth);
        break;
      case EndOfList:
        break;
    }
    cursor.LayoutPosition += 1;
  }
}

void PrintHeader(CapiTracer* tracer, const uint8_t* message, bool catalogued, uint32_t ticks) {
  const uint32_t s = ticks / 1000;
  const uint32_t m = s / 60;
  Line line;
  line.Put('\n');
  if (catalogued) {
    line.Field(MessageNameTable[MessageIndex(message[4], message[5])], 26);
  } else {
    line.Put("UNKNOWN_0x");
    line.Hex(message[4], 2);
    line.Put("_0x");
    line.Hex(message[5], 2);
    line.Blanks(26 - (sizeof "UNKNOWN_0x00_0x00" - 1));
  }
  line.Put(" ID=");
  line.Decimal(Word(message + 2), 3);
  line.Put(" #0x");
  line.Hex(Word(message + 6), 4);
  line.Put(" LEN=");
  line.Decimal(Word(message), 4);
  line.Put("     ");
  line.Decimal(m / 60, 2);
  line.Put(':');
  line.Decimal(m % 60, 2);
  line.Put(':');
  line.Decimal(s % 60, 2);
  line.Put(':');
  line.Decimal(ticks % 1000 / 10, 2);
  line.Put('\n');
  line.AppendTo(tracer);
}

// A message the catalogue does not carry: its parameter bytes in one line.
void PrintUnknownBody(CapiTracer* tracer, const uint8_t* message, uint32_t end) {
  Line line;
  line.Blanks(2);
  line.Field("Bytes", 31);
  line.Put(" = ");
  line.AppendTo(tracer);
  if (end > 8) DumpBytes(tracer, message + 8, end - 8);
  line.Put('\n');
  line.AppendTo(tracer);
}

void FormatBlock(CapiTracer* tracer, const uint8_t* message, uint32_t end, uint32_t ticks,
                 DataSource data) {
  const bool catalogued = IsCatalogued(message[4], message[5]);
  ProtBeginBlock(tracer);
  PrintHeader(tracer, message, catalogued, ticks);
  if (catalogued) {
    MessageCursor cursor{message[4],
                         message[5],
                         8,
                         0,
                         MessageLayoutTable[MessageIndex(message[4], message[5])],
                         message,
                         end,
                         false,
                         data};
    PrintParameters(tracer, cursor, 1);
  } else {
    PrintUnknownBody(tracer, message, end);
  }
  FlushRecord(tracer);
}

const uint8_t* ReadCallerMemory(const void*, uint32_t address, uint32_t count) {
  const void* block = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
  return PlatformReadable(block, count) ? static_cast<const uint8_t*>(block) : nullptr;
}

}  // namespace

void TraceMessage(CapiTracer* tracer, const void* message) {
  const auto* bytes = static_cast<const uint8_t*>(message);
  if (LeftOut(tracer, bytes)) return;
  RecordGuard guard(tracer);
  FormatBlock(tracer, bytes, Word(bytes), PlatformTickCount(),
              DataSource{ReadCallerMemory, nullptr});
}

void TraceMessageBytes(CapiTracer* tracer, const uint8_t* message, uint32_t end, uint32_t ticks,
                       DataSource data) {
  if (LeftOut(tracer, message)) return;
  RecordGuard guard(tracer);
  FormatBlock(tracer, message, end, ticks, data);
}
