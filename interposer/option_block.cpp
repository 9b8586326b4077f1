#include "interposer/option_block.h"

namespace interposer {

// Writable, initialised, each exactly once in the module file: a byte editor or
// capi-options changes the value byte, and the module reads it at run time.
std::array<char, capi::kOptions[capi::kTraceAll].RecordSize()> OptionTraceAll =
    capi::ShippedRecord<capi::kTraceAll>();
std::array<char, capi::kOptions[capi::kTraceData].RecordSize()> OptionTraceData =
    capi::ShippedRecord<capi::kTraceData>();
std::array<char, capi::kOptions[capi::kCloseProt].RecordSize()> OptionCloseProt =
    capi::ShippedRecord<capi::kCloseProt>();
std::array<char, capi::kOptions[capi::kTraceContext].RecordSize()> OptionTraceContext =
    capi::ShippedRecord<capi::kTraceContext>();
std::array<char, capi::kOptions[capi::kProtLimit].RecordSize()> OptionProtLimit =
    capi::ShippedRecord<capi::kProtLimit>();

char* const OptionBlock[capi::kOptionCount] = {OptionTraceAll.data(), OptionTraceData.data(),
                                               OptionCloseProt.data(), OptionTraceContext.data(),
                                               OptionProtLimit.data()};

namespace {

int32_t ReadOption(std::size_t option) {
  // volatile: the byte belongs to the file, not to the compiler's idea of it.
  const volatile char* record = OptionBlock[option];
  const capi::OptionLayout& layout = capi::kOptions[option];
  return capi::OptionValue(static_cast<uint8_t>(record[layout.ValueIndex()]), layout.Maximum);
}

}  // namespace

OptionValues ReadOptions() {
  return {ReadOption(capi::kTraceAll), ReadOption(capi::kTraceData), ReadOption(capi::kCloseProt),
          ReadOption(capi::kTraceContext), ReadOption(capi::kProtLimit)};
}

}  // namespace interposer
