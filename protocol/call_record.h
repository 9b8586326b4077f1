// Call records composed from their forms (capi/call_records.h).
#pragma once

#include <cstdint>
#include <span>

#include "capi/call_records.h"
#include "protocol/protocol_writer.h"
#include "protocol/record_context.h"
#include "protocol/text_builder.h"

namespace protocol {

// The value of one line of a call record, in the order of the form's lines.
struct LineValue {
  uint64_t First = 0;          // Number, and the major number of a Version
  uint64_t Second = 0;         // the minor number of a Version
  const void* Data = nullptr;  // Quoted: the text; Bytes: the bytes, null for none

  static constexpr LineValue Number(uint64_t value) { return {value, 0, nullptr}; }
  static constexpr LineValue Version(uint64_t major, uint64_t minor) {
    return {major, minor, nullptr};
  }
  static constexpr LineValue Text(const char* text) { return {0, 0, text}; }
  static constexpr LineValue Bytes(const void* bytes) { return {0, 0, bytes}; }
};

// The text of a call record. `result` is the call's 32-bit code; `context`, if any,
// ends the first line.
void ComposeCallRecord(TextBuilder& out, const capi::CallRecordForm& form, uint32_t result,
                       std::span<const LineValue> values, const CallContext* context = nullptr);

// Composes the call record and writes it as one record.
void ProtPrint(ProtocolWriter& writer, const capi::CallRecordForm& form, uint32_t result,
               std::span<const LineValue> values, const CallContext* context = nullptr);

}  // namespace protocol
