#include "decoder/message_trace.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "capi/message.h"
#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"
#include "decoder/value_renderings.h"
#include "platform/platform.h"
#include "protocol/text_form.h"

namespace decoder {

namespace {

using protocol::TextBuilder;
namespace form = protocol::text_form;

// The walk over one message.
struct MessageCursor {
  const uint8_t* Message;
  uint32_t Position;  // offset of the next parameter in the message
  uint32_t End;       // no read reaches this offset
  bool Stopped;       // a parameter did not lie wholly below End: the walk is over
  bool DumpData;      // TraceData 2: Data shows the data block...
  bool DumpData64;    // ...but Data64 does where the message holds it wholly
  uint32_t DataAt;    // where Data lies; its DataLength follows it
  const DataSource& Data;
};

// Every parameter's name field: the label and blanks up to form::kLineStart - 1 characters, so that
// a line's name is one copy of fixed size.
struct NameField {
  char Text[form::kLineStart - 1];
};
constexpr std::array<NameField, kParameterCount> kNameFields = [] {
  std::array<NameField, kParameterCount> fields{};
  for (std::size_t n = 0; n < kParameterCount; ++n) {
    for (char& c : fields[n].Text) c = ' ';
    const std::string_view label = ParameterTable[n].Label;
    for (std::size_t i = 0; i < label.size(); ++i) fields[n].Text[i] = label[i];
  }
  return fields;
}();
// Labels fit their field at the deepest level, the members of a nested struct.
constexpr bool LabelsFitTheirField() {
  for (const ParameterEntry& entry : ParameterTable) {
    if (entry.Label.size() > form::kLineStart - 1 - form::kDeepest) return false;
  }
  return true;
}
static_assert(LabelsFitTheirField());

// Pieces of the text form that end a line, joined once so that each is one copy.
struct LineEnd {
  char Text[16];
  std::size_t Size;
  constexpr std::string_view View() const { return {Text, Size}; }
};
constexpr LineEnd EndingLine(std::string_view a, std::string_view b = {}) {
  LineEnd end{};
  for (const char c : a) end.Text[end.Size++] = c;
  for (const char c : b) end.Text[end.Size++] = c;
  end.Text[end.Size++] = '\n';
  return end;
}
constexpr LineEnd kMissingLineEnd = EndingLine(form::kMissingEnd);
constexpr LineEnd kCutLineEnd = EndingLine(form::kCutEnd);
constexpr LineEnd kDefaultLine = EndingLine(form::kDefault);
constexpr LineEnd kIsDefaultLine = EndingLine(form::kValueMark, form::kDefault);

bool Inside(const MessageCursor& cursor, uint32_t length) {
  return cursor.Position <= cursor.End && length <= cursor.End - cursor.Position;
}

void EndMissing(TextBuilder& out, MessageCursor& cursor) {
  out.Put(form::kMissing);
  out.Decimal(cursor.End);
  out.Put(kMissingLineEnd.View());
  cursor.Stopped = true;
}

// A value of 2, 4 or 8 bytes.
void PrintValue(TextBuilder& out, MessageCursor& cursor, uint32_t size) {
  out.Put(form::kValueMark);
  if (!Inside(cursor, size)) return EndMissing(out, cursor);
  const uint8_t* at = cursor.Message + cursor.Position;
  out.Put(form::kHexValue);
  if (size == 8) {
    out.Hex(capi::Qword(at));
  } else {
    out.Hex(size == 2 ? uint32_t{capi::Word(at)} : capi::Dword(at));
  }
  out.Put('\n');
  cursor.Position += size;
}

// The data block is rendered from copies of it, a chunk at a time on the stack, so
// that memory another thread frees meanwhile fails a copy instead of faulting the
// caller. A block longer than a chunk is checked whole first; should a later chunk
// fail all the same, what was shown is marked as cut.
constexpr uint32_t kDataChunk = 2048;

void DumpDataBlock(TextBuilder& out, const DataSource& data, uint64_t address, uint32_t count) {
  uint8_t chunk[kDataChunk];
  bool readable = count <= kDataChunk || data.Readable(data.Context, address, count);
  ByteDump dump(out);
  uint32_t done = 0;
  while (readable && done < count) {
    const uint32_t n = count - done < kDataChunk ? count - done : kDataChunk;
    readable = data.Copy(data.Context, address, done, n, chunk);
    if (!readable) break;
    dump.Add(chunk, n);
    done += n;
  }
  dump.End();
  if (done == 0 && !readable) {
    out.Put(form::kUnreadable);
    out.Decimal(count);
    out.Put(form::kUnreadableAt);
    out.Hex(address);
    out.Put(form::kUnreadableEnd);
  } else if (!readable) {
    out.Put(form::kCut);
    out.Decimal(done);
    out.Put(form::kCutOf);
    out.Decimal(count);
    out.Put(form::kCutEnd);
  }
}

// The data block itself, `count` bytes at `address`.
void PrintBlock(TextBuilder& out, const MessageCursor& cursor, uint64_t address, uint32_t count) {
  out.Put(form::kValueMark);
  if (count != 0) DumpDataBlock(out, cursor.Data, address, count);
  out.Put('\n');
}

// Data with TraceData 2: the data block, DataLength bytes long.
void PrintDataBlock(TextBuilder& out, MessageCursor& cursor) {
  if (!Inside(cursor, 4 + 2)) return PrintValue(out, cursor, 4);
  const uint8_t* at = cursor.Message + cursor.Position;
  PrintBlock(out, cursor, capi::Dword(at), capi::Word(at + 4));
  cursor.Position += 4;
}

// Data64 with TraceData 2, wholly inside the message.
void PrintData64Block(TextBuilder& out, MessageCursor& cursor) {
  PrintBlock(out, cursor, capi::Qword(cursor.Message + cursor.Position),
             capi::Word(cursor.Message + cursor.DataAt + 4));
  cursor.Position += 8;
}

void PrintOpaqueStruct(TextBuilder& out, MessageCursor& cursor) {
  out.Put(form::kValueMark);
  if (!Inside(cursor, 1)) return EndMissing(out, cursor);
  const uint8_t* at = cursor.Message + cursor.Position;
  if (at[0] == 0) {
    out.Put(kDefaultLine.View());
    cursor.Position += 1;
    return;
  }
  const uint32_t prefix = at[0] == 0xFF ? 3 : 1;
  if (!Inside(cursor, prefix)) return EndMissing(out, cursor);
  const uint32_t declared = prefix == 3 ? capi::Word(at + 1) : at[0];
  const uint32_t start = cursor.Position + prefix;
  const uint32_t inside = cursor.End - start;
  if (declared <= inside) {
    DumpStruct(out, at);
    out.Put('\n');
    cursor.Position = start + declared;
    return;
  }
  DumpBytes(out, at + prefix, inside);
  out.Put(form::kCut);
  out.Decimal(inside);
  out.Put(form::kCutOf);
  out.Decimal(declared);
  out.Put(kCutLineEnd.View());
  cursor.Stopped = true;
}

void PrintParameters(TextBuilder& out, MessageCursor& cursor, std::span<const Param> list,
                     int depth);

void PrintNestedStruct(TextBuilder& out, MessageCursor& cursor, const ParameterEntry& entry,
                       int depth) {
  if (!Inside(cursor, 1)) {
    out.Put(form::kValueMark);
    return EndMissing(out, cursor);
  }
  const uint8_t first = cursor.Message[cursor.Position];
  if (first == 0) {
    out.Put(kIsDefaultLine.View());
    cursor.Position += 1;
    return;
  }
  const uint32_t prefix = first == 0xFF ? 3 : 1;
  if (!Inside(cursor, prefix)) {
    out.Put(form::kValueMark);
    return EndMissing(out, cursor);
  }
  out.Put('\n');
  // The declared length is not used: the members follow one after the other.
  cursor.Position += prefix;
  PrintParameters(out, cursor, entry.Members, depth + 1);
}

void PrintParameters(TextBuilder& out, MessageCursor& cursor, std::span<const Param> list,
                     int depth) {
  const std::size_t width = form::kLineStart - 1 - static_cast<std::size_t>(depth);
  for (const Param parameter : list) {
    if (cursor.Stopped) return;
    const ParameterEntry& entry = ParameterOf(parameter);
    // A message of a 64-bit process that ends before Data64 has no such line.
    if (entry.Kind == ParamKind::Data64Pointer &&
        capi::LengthOf(cursor.Message) <= cursor.Position) {
      continue;
    }
    out.Blanks(static_cast<std::size_t>(depth) + 1);
    out.PutPrefix(kNameFields[static_cast<std::size_t>(parameter)].Text, width);
    switch (entry.Kind) {
      case ParamKind::WordValue:
        PrintValue(out, cursor, 2);
        break;
      case ParamKind::DwordValue:
        PrintValue(out, cursor, 4);
        break;
      case ParamKind::DataPointer:
        cursor.DataAt = cursor.Position;
        if (cursor.DumpData && !cursor.DumpData64) {
          PrintDataBlock(out, cursor);
        } else {
          PrintValue(out, cursor, 4);
        }
        break;
      case ParamKind::Data64Pointer:
        if (cursor.DumpData64) {
          PrintData64Block(out, cursor);
        } else {
          PrintValue(out, cursor, capi::kData64Size);
        }
        break;
      case ParamKind::OpaqueStruct:
        PrintOpaqueStruct(out, cursor);
        break;
      case ParamKind::NestedStruct:
        PrintNestedStruct(out, cursor, entry, depth);
        break;
    }
  }
}

void PrintHeader(TextBuilder& out, const uint8_t* message, const MessageEntry* entry,
                 uint32_t ticks, const protocol::ThreadContext* who) {
  const uint32_t s = ticks / 1000;
  const uint32_t m = s / 60;
  out.Put('\n');
  if (entry != nullptr) {
    out.Field(entry->Name, form::kNameWidth);
  } else {
    out.Put(form::kUnknownCommand);
    out.Hex(capi::CommandOf(message), 2);
    out.Put(form::kUnknownSubcommand);
    out.Hex(capi::SubcommandOf(message), 2);
    out.Blanks(form::kNameWidth - form::kUnknownNameSize);
  }
  out.Put(form::kApplId);
  out.Decimal(capi::ApplIdOf(message), form::kApplIdDigits);
  out.Put(form::kNumber);
  out.Hex(capi::NumberOf(message), form::kNumberDigits);
  out.Put(form::kLength);
  out.Decimal(capi::LengthOf(message), form::kLengthDigits);
  out.Put(form::kBeforeTime);
  out.Decimal(m / 60, 2);
  out.Put(form::kTimeSeparator);
  out.Decimal(m % 60, 2);
  out.Put(form::kTimeSeparator);
  out.Decimal(s % 60, 2);
  out.Put(form::kTimeSeparator);
  out.Decimal(ticks % 1000 / 10, 2);
  if (who != nullptr) protocol::PutContext(out, *who);
  out.Put('\n');
}

// A message the catalogue does not carry: its parameter bytes in one line.
void PrintUnknownBody(TextBuilder& out, const uint8_t* message, uint32_t end) {
  out.Blanks(2);
  out.Field(form::kUnknownBytes, form::kLineStart - 2);
  out.Put(form::kValueMark);
  if (end > capi::kHeaderSize) DumpBytes(out, message + capi::kHeaderSize, end - capi::kHeaderSize);
  out.Put('\n');
}

// A 64-bit address in a 32-bit process is no block of its own.
const uint8_t* CallerAddress(uint64_t address) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
}

bool CallerReadable(const void*, uint64_t address, uint32_t count) {
  return address <= UINTPTR_MAX && platform::Readable(CallerAddress(address), count);
}

bool CallerCopy(const void*, uint64_t address, uint32_t offset, uint32_t count, uint8_t* into) {
  if (address > UINTPTR_MAX) return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(CallerAddress(address));
  return platform::ReadMemory(reinterpret_cast<const void*>(start + offset), count, into);
}

bool GivenReadable(const void* context, uint64_t, uint32_t count) {
  return count <= static_cast<const GivenData*>(context)->Size;
}

bool GivenCopy(const void* context, uint64_t, uint32_t offset, uint32_t count, uint8_t* into) {
  const auto& given = *static_cast<const GivenData*>(context);
  if (offset > given.Size || count > given.Size - offset) return false;
  std::memcpy(into, given.Bytes + offset, count);
  return true;
}

}  // namespace

DataSource CallerMemory() {
  return DataSource{CallerReadable, CallerCopy, nullptr};
}

DataSource FromGiven(const GivenData& given) {
  return DataSource{GivenReadable, GivenCopy, &given};
}

bool LeftOut(int32_t traceData, const uint8_t* message) {
  return traceData == 0 && capi::CommandOf(message) == capi::kDataB3;
}

void RenderMessage(TextBuilder& out, const uint8_t* message, uint32_t end, uint32_t ticks,
                   int32_t traceData, const DataSource& data, capi::Abi abi,
                   const protocol::ThreadContext* who) {
  const MessageEntry* entry = FindMessage(capi::CommandOf(message), capi::SubcommandOf(message));
  PrintHeader(out, message, entry, ticks, who);
  if (entry == nullptr) return PrintUnknownBody(out, message, end);
  const std::span<const Param> layout = LayoutOf(*entry, abi);
  const bool dump = traceData == 2;
  const bool data64 = dump && abi == capi::Abi::k64 &&
                      std::ranges::find(layout, Param::Data64) != layout.end() &&
                      capi::kData64At + capi::kData64Size <= end;
  MessageCursor cursor{message, capi::kHeaderSize, end, false, dump, data64, 0, data};
  PrintParameters(out, cursor, layout, 1);
}

void TraceMessage(protocol::ProtocolWriter& writer, const uint8_t* message, uint32_t end,
                  uint32_t ticks, int32_t traceData, const DataSource& data, capi::Abi abi) {
  if (LeftOut(traceData, message)) return;
  protocol::ProtocolWriter::Record record(writer);
  RenderMessage(record.Text(), message, end, ticks, traceData, data, abi);
}

}  // namespace decoder
