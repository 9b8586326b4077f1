#include "tools/capi-options/option_records.h"

#include <cstdio>
#include <string_view>

namespace capi_options {

LocatedOptions LocateOptions(std::span<const uint8_t> contents) {
  LocatedOptions located;
  const std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
  std::array<capi::RecordsFound, capi::kOptionCount> searches;
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    searches[i] = capi::FindRecords(text, capi::kOptions[i].Marker);
    located.Offsets[i] = searches[i].ValueAt;
  }
  located.AnyFound = capi::HoldsOptionRecords(text, capi::kOptionMarkers);
  if (!located.AnyFound) {
    located.Error = "no option records: not the trace module";
    return located;
  }
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    const std::string name(capi::kOptions[i].Name);
    if (searches[i].Count == 0) {
      located.Error = name + " record not found";
    } else if (searches[i].Count > 1) {
      located.Error = name + " record found " + std::to_string(searches[i].Count) + " times";
    }
    if (!located.Error.empty()) break;
  }
  return located;
}

std::string OptionLines(std::span<const uint8_t> contents, const OptionOffsets& offsets) {
  std::string lines;
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    const capi::OptionLayout& option = capi::kOptions[i];
    const uint8_t stored = contents[offsets[i]];
    const int32_t value = capi::OptionValue(stored, option.Maximum);
    char line[80];
    std::snprintf(line, sizeof line, "%.*s=%d (byte 0x%02X%s)\n",
                  static_cast<int>(option.Name.size()), option.Name.data(), static_cast<int>(value),
                  static_cast<unsigned>(stored), value < 0 ? ", acts as 1" : "");
    lines += line;
  }
  return lines;
}

}  // namespace capi_options
