// The three options, stored as bracketed records in the module's writable data so
// that their value bytes can be found and changed in the module file.
#pragma once

#include <cstddef>
#include <cstdint>

// "[TraceAll=" value "]" NUL, "[TraceData=" value "]" NUL, "[CloseProt=" value "]" NUL.
extern char OptionTraceAll[13];
extern char OptionTraceData[14];
extern char OptionCloseProt[14];

struct OptionRecord {
  char* Record;
  std::size_t ValueIndex;  // index of the value byte in Record
  int32_t Maximum;
};
// In the order TraceAll, TraceData, CloseProt.
extern const OptionRecord OptionBlock[3];

// The value a stored byte yields: signed, bounded above by the maximum.
int32_t OptionValue(uint8_t valueByte, int32_t maximum);
// Reads an option's byte afresh from the record.
int32_t ReadOption(const OptionRecord& option);
