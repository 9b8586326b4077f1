#include "tools/capi-options/option_records.h"

#include <cstdio>
#include <string_view>

namespace capi_options {

namespace {

struct RecordSearch {
  std::size_t Count = 0;
  std::size_t ValueOffset = 0;  // of the first record found
};

RecordSearch FindRecord(std::span<const uint8_t> contents, const capi::OptionLayout& option) {
  RecordSearch search;
  const std::string_view marker = option.Marker;
  for (std::size_t at = 0; at + option.RecordSize() <= contents.size(); ++at) {
    if (contents[at] != '[') continue;
    const std::string_view candidate(reinterpret_cast<const char*>(&contents[at]), marker.size());
    const std::size_t value = at + option.ValueIndex();
    if (candidate != marker || contents[value + 1] != ']' || contents[value + 2] != 0) continue;
    if (search.Count++ == 0) search.ValueOffset = value;
  }
  return search;
}

}  // namespace

LocatedOptions LocateOptions(std::span<const uint8_t> contents) {
  LocatedOptions located;
  std::array<RecordSearch, capi::kOptionCount> searches;
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    searches[i] = FindRecord(contents, capi::kOptions[i]);
    located.AnyFound = located.AnyFound || searches[i].Count > 0;
    located.Offsets[i] = searches[i].ValueOffset;
  }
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
