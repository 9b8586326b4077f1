#include "interposer/option_block.h"

// Writable, initialised, each exactly once in the module file: a byte editor or
// capi-options changes the value byte, and the module reads it at run time.
char OptionTraceAll[13] = "[TraceAll=\x01]";
char OptionTraceData[14] = "[TraceData=\x01]";
char OptionCloseProt[14] = "[CloseProt=\x01]";

const OptionRecord OptionBlock[3] = {
    {OptionTraceAll, 10, 1},
    {OptionTraceData, 11, 2},
    {OptionCloseProt, 11, 1},
};

int32_t OptionValue(uint8_t valueByte, int32_t maximum) {
  const int32_t value = static_cast<int8_t>(valueByte);
  return value > maximum ? maximum : value;
}

int32_t ReadOption(const OptionRecord& option) {
  // volatile: the byte belongs to the file, not to the compiler's idea of it.
  const volatile char* record = option.Record;
  return OptionValue(static_cast<uint8_t>(record[option.ValueIndex]), option.Maximum);
}
