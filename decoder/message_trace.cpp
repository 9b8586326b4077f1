#include "decoder/message_trace.h"

#include <array>
#include <cstring>
#include <string>

#include "decoder/block_text.h"
#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"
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

constexpr uint8_t kDataB3 = 0x86;

// Every parameter's name field: the name and blanks up to 32 characters, so that a
// line's name is one copy of fixed size. Names fit the field at every depth.
struct NameField {
  char Text[32];
};
constexpr std::array<NameField, kParameterCount> kNameFields = [] {
  std::array<NameField, kParameterCount> fields{};
  for (std::size_t n = 0; n < kParameterCount; ++n) {
    for (char& c : fields[n].Text) c = ' ';
    const char* name = ParameterTable[n].Name;
    for (std::size_t i = 0; name != nullptr && name[i] != '\0'; ++i) fields[n].Text[i] = name[i];
  }
  return fields;
}();
constexpr bool NamesFitTheirField() {
  for (const ParameterEntry& entry : ParameterTable) {
    if (entry.Name != nullptr && std::char_traits<char>::length(entry.Name) > 32 - 2) return false;
  }
  return true;
}
static_assert(NamesFitTheirField());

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

void EndMissing(BlockText& out, MessageCursor& cursor) {
  out.Put("[missing: message ends at byte ");
  out.Decimal(cursor.End);
  out.Put("]\n");
  cursor.Stopped = true;
}

void PrintValue(BlockText& out, MessageCursor& cursor, uint32_t size) {
  out.Put(" = ");
  if (!Inside(cursor, size)) return EndMissing(out, cursor);
  const uint8_t* at = cursor.Message + cursor.Position;
  out.Put("0x");
  out.Hex(size == 1 ? at[0] : size == 2 ? Word(at) : Dword(at));
  out.Put('\n');
  cursor.Position += size;
}

// Data with TraceData 2: the data block itself, DataLength bytes long.
void PrintDataBlock(BlockText& out, MessageCursor& cursor) {
  if (!Inside(cursor, 4 + 2)) return PrintValue(out, cursor, 4);
  const uint32_t address = Dword(cursor.Message + cursor.Position);
  const uint32_t count = Word(cursor.Message + cursor.Position + 4);
  out.Put(" = ");
  if (count != 0) {
    const uint8_t* block = cursor.Data.Read(cursor.Data.Context, address, count);
    if (block != nullptr) {
      DumpBytes(out, block, count);
    } else {
      out.Put("[unreadable: ");
      out.Decimal(count);
      out.Put(" bytes at 0x");
      out.Hex(address);
      out.Put(']');
    }
  }
  out.Put('\n');
  cursor.Position += 4;
}

void PrintOpaqueStruct(BlockText& out, MessageCursor& cursor) {
  out.Put(" = ");
  if (!Inside(cursor, 1)) return EndMissing(out, cursor);
  const uint8_t* at = cursor.Message + cursor.Position;
  if (at[0] == 0) {
    out.Put("default\n");
    cursor.Position += 1;
    return;
  }
  const uint32_t prefix = at[0] == 0xFF ? 3 : 1;
  if (!Inside(cursor, prefix)) return EndMissing(out, cursor);
  const uint32_t declared = prefix == 3 ? Word(at + 1) : at[0];
  const uint32_t start = cursor.Position + prefix;
  const uint32_t inside = cursor.End - start;
  if (declared <= inside) {
    DumpStruct(out, at);
    out.Put('\n');
    cursor.Position = start + declared;
    return;
  }
  DumpBytes(out, at + prefix, inside);
  out.Put(" [cut: ");
  out.Decimal(inside);
  out.Put(" of ");
  out.Decimal(declared);
  out.Put(" bytes]\n");
  cursor.Stopped = true;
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

void PrintParameters(BlockText& out, MessageCursor& cursor, int depth);

void PrintNestedStruct(BlockText& out, MessageCursor& cursor, int depth) {
  if (!Inside(cursor, 1)) {
    out.Put(" = ");
    return EndMissing(out, cursor);
  }
  const uint8_t first = cursor.Message[cursor.Position];
  if (first == 0) {
    out.Put(" = default\n");
    cursor.Position += 1;
    SkipNestedParameters(cursor);
    return;
  }
  const uint32_t prefix = first == 0xFF ? 3 : 1;
  if (!Inside(cursor, prefix)) {
    out.Put(" = ");
    return EndMissing(out, cursor);
  }
  out.Put('\n');
  // The declared length is not used: the members follow one after the other.
  cursor.Position += prefix;
  cursor.LayoutPosition += 1;
  PrintParameters(out, cursor, depth + 1);
}

void PrintParameters(BlockText& out, MessageCursor& cursor, int depth) {
  // Indentation and name field fill 33 characters at every depth.
  const std::size_t width = static_cast<std::size_t>(32 - depth);
  while (!cursor.Stopped) {
    const uint8_t number = cursor.Layout[cursor.LayoutPosition];
    const ParameterEntry& entry = ParameterTable[number];
    if (entry.Kind == EndOfList) return;
    out.Blanks(static_cast<std::size_t>(depth) + 1);
    out.PutPrefix(kNameFields[number].Text, width);
    switch (entry.Kind) {
      case ByteValue:
        PrintValue(out, cursor, 1);
        break;
      case WordValue:
        PrintValue(out, cursor, 2);
        break;
      case DwordValue:
        if (out.Tracer()->TraceData == 2 && std::strcmp(entry.Name, "Data") == 0) {
          PrintDataBlock(out, cursor);
        } else {
          PrintValue(out, cursor, 4);
        }
        break;
      case OpaqueStruct:
        PrintOpaqueStruct(out, cursor);
        break;
      case NestedStruct:
        PrintNestedStruct(out, cursor, depth);
        break;
      case EndOfList:
        break;
    }
    cursor.LayoutPosition += 1;
  }
}

void PrintHeader(BlockText& out, const uint8_t* message, bool catalogued, uint32_t ticks) {
  const uint32_t s = ticks / 1000;
  const uint32_t m = s / 60;
  out.Put('\n');
  if (catalogued) {
    out.Field(MessageNameTable[MessageIndex(message[4], message[5])], 26);
  } else {
    out.Put("UNKNOWN_0x");
    out.Hex(message[4], 2);
    out.Put("_0x");
    out.Hex(message[5], 2);
    out.Blanks(26 - (sizeof "UNKNOWN_0x00_0x00" - 1));
  }
  out.Put(" ID=");
  out.Decimal(Word(message + 2), 3);
  out.Put(" #0x");
  out.Hex(Word(message + 6), 4);
  out.Put(" LEN=");
  out.Decimal(Word(message), 4);
  out.Put("     ");
  out.Decimal(m / 60, 2);
  out.Put(':');
  out.Decimal(m % 60, 2);
  out.Put(':');
  out.Decimal(s % 60, 2);
  out.Put(':');
  out.Decimal(ticks % 1000 / 10, 2);
  out.Put('\n');
}

// A message the catalogue does not carry: its parameter bytes in one line.
void PrintUnknownBody(BlockText& out, const uint8_t* message, uint32_t end) {
  out.Blanks(2);
  out.Field("Bytes", 31);
  out.Put(" = ");
  if (end > 8) DumpBytes(out, message + 8, end - 8);
  out.Put('\n');
}

void FormatBlock(CapiTracer* tracer, const uint8_t* message, uint32_t end, uint32_t ticks,
                 DataSource data) {
  MessageCursor cursor{message[4], message[5], 8, 0, nullptr, message, end, false, data};
  const bool catalogued = IsCatalogued(cursor.Command, cursor.Subcommand);
  BlockText out(tracer);
  PrintHeader(out, message, catalogued, ticks);
  if (catalogued) {
    cursor.Layout = MessageLayoutTable[MessageIndex(cursor.Command, cursor.Subcommand)];
    PrintParameters(out, cursor, 1);
  } else {
    PrintUnknownBody(out, message, end);
  }
  out.Flush();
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
  FormatBlock(tracer, bytes, Word(bytes), PlatformTickCount(),
              DataSource{ReadCallerMemory, nullptr});
}

void TraceMessageBytes(CapiTracer* tracer, const uint8_t* message, uint32_t end, uint32_t ticks,
                       DataSource data) {
  if (LeftOut(tracer, message)) return;
  FormatBlock(tracer, message, end, ticks, data);
}
