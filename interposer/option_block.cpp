#include "interposer/option_block.h"

namespace interposer {

// Writable, initialised, each exactly once in the module file: a byte editor or
// capi-options changes the value byte, and the module reads it at run time.
#define CAPI_OPTION_RECORD(name, maximum, shipped, help)                      \
  std::array<char, capi::kOptions[capi::k##name].RecordSize()> Option##name = \
      capi::ShippedRecord<capi::k##name>();
CAPI_OPTIONS(CAPI_OPTION_RECORD)
#undef CAPI_OPTION_RECORD

char* const OptionBlock[capi::kOptionCount] = {
#define CAPI_OPTION_BLOCK(name, maximum, shipped, help) Option##name.data(),
    CAPI_OPTIONS(CAPI_OPTION_BLOCK)
#undef CAPI_OPTION_BLOCK
};

namespace {

int32_t ReadOption(std::size_t option) {
  // volatile: the byte belongs to the file, not to the compiler's idea of it.
  const volatile char* record = OptionBlock[option];
  const capi::OptionLayout& layout = capi::kOptions[option];
  return capi::OptionValue(static_cast<uint8_t>(record[layout.ValueIndex()]), layout.Maximum);
}

}  // namespace

OptionValues ReadOptions() {
  return {
#define CAPI_OPTION_READ(name, maximum, shipped, help) ReadOption(capi::k##name),
      CAPI_OPTIONS(CAPI_OPTION_READ)
#undef CAPI_OPTION_READ
  };
}

}  // namespace interposer
