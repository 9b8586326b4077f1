#include "protocol/call_record.h"

#include <cstring>

namespace protocol {

namespace {

// A line of bytes is composed in one reserved span of the builder.
constexpr bool BytesLinesFitTheBuilder() {
  for (const capi::CallRecordForm& form : capi::kCallRecords) {
    for (const capi::RecordLine& line : form.Lines) {
      if (line.Form == capi::LineForm::Bytes && 3 * line.Size + 1 > TextBuilder::kCapacity) {
        return false;
      }
    }
  }
  return true;
}
static_assert(BytesLinesFitTheBuilder());

// A control character would begin a line of its own, or hide: such characters are
// written as the message blocks write bytes ("<0d 0a>"), every other one as it is.
constexpr bool Control(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

void PutText(TextBuilder& out, const char* text, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    std::size_t end = at;
    while (end < length && !Control(text[end])) ++end;
    out.Put(text + at, end - at);
    if (end == length) break;
    out.Put('<');
    for (at = end; at < length && Control(text[at]); ++at) {
      if (at != end) out.Put(' ');
      out.Hex(static_cast<unsigned char>(text[at]), 2);
    }
    out.Put('>');
  }
}

void PutLine(TextBuilder& out, const capi::RecordLine& line, const LineValue& value) {
  switch (line.Form) {
    case capi::LineForm::Number:
      out.Put(line.Key);
      out.Put(' ');
      out.Decimal(value.First);
      break;
    case capi::LineForm::Version:
      out.Put(line.Key);
      out.Put(' ');
      out.Decimal(value.First);
      out.Put('.');
      out.Decimal(value.Second);
      break;
    case capi::LineForm::Quoted: {
      // Read no further than the CAPI buffer: the text may have no NUL.
      const auto* text = static_cast<const char*>(value.Data);
      const void* nul = std::memchr(text, '\0', line.Size);
      out.Put('"');
      PutText(out, text,
              nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                             : line.Size);
      out.Put('"');
      break;
    }
    case capi::LineForm::Bytes: {
      out.Put(line.Key);
      out.Put(":\n");
      // No bytes: an empty text, and so no line of its own.
      const auto* bytes = static_cast<const uint8_t*>(value.Data);
      if (bytes == nullptr) break;
      static const char kDigits[] = "0123456789ABCDEF";
      char* at = out.Reserve(3 * std::size_t{line.Size} + 1);
      for (uint32_t i = 0; i < line.Size; ++i) {
        *at++ = kDigits[bytes[i] >> 4];
        *at++ = kDigits[bytes[i] & 0x0F];
        *at++ = ' ';
      }
      *at = '\n';
      out.Commit(3 * std::size_t{line.Size} + 1);
      break;
    }
  }
  out.Put('\n');
}

}  // namespace

void ComposeCallRecord(TextBuilder& out, const capi::CallRecordForm& form, uint32_t result,
                       std::span<const LineValue> values, const CallContext* context) {
  out.Put('\n');
  out.Put(form.Name());
  if (form.Result == capi::ResultForm::Hex) {
    out.Put(": 0x");
    out.UpperHex(result, 4);
  } else {
    out.Put(result == 0 ? std::string_view(": TRUE") : std::string_view(": FALSE"));
  }
  if (context != nullptr) PutContext(out, *context);
  out.Put('\n');
  for (std::size_t i = 0; i < form.Lines.size(); ++i) PutLine(out, form.Lines[i], values[i]);
}

void ProtPrint(ProtocolWriter& writer, const capi::CallRecordForm& form, uint32_t result,
               std::span<const LineValue> values, const CallContext* context) {
  ProtocolWriter::Record record(writer);
  ComposeCallRecord(record.Text(), form, result, values, context);
}

}  // namespace protocol
