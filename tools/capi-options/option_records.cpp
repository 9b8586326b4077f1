#include "tools/capi-options/option_records.h"

#include <cstdio>

const std::array<OptionDefinition, OptionCount> OptionDefinitions = {{
    {"TraceAll", "[TraceAll=", 1},
    {"TraceData", "[TraceData=", 2},
    {"CloseProt", "[CloseProt=", 1},
}};

int32_t ModuleValue(uint8_t valueByte, int32_t maximum) {
  const int32_t value = static_cast<int8_t>(valueByte);
  return value > maximum ? maximum : value;
}

namespace {

struct RecordSearch {
  std::size_t Count = 0;
  std::size_t ValueOffset = 0;  // of the first record found
};

RecordSearch FindRecord(std::span<const uint8_t> contents, std::string_view marker) {
  RecordSearch search;
  const std::size_t recordLength = marker.size() + 3;  // value byte, "]", NUL
  for (std::size_t at = 0; at + recordLength <= contents.size(); ++at) {
    if (contents[at] != '[') continue;
    const std::string_view candidate(reinterpret_cast<const char*>(&contents[at]), marker.size());
    const std::size_t value = at + marker.size();
    if (candidate != marker || contents[value + 1] != ']' || contents[value + 2] != 0) continue;
    if (search.Count++ == 0) search.ValueOffset = value;
  }
  return search;
}

}  // namespace

LocatedOptions LocateOptions(std::span<const uint8_t> contents) {
  LocatedOptions located;
  std::array<RecordSearch, OptionCount> searches;
  bool anyFound = false;
  for (std::size_t i = 0; i < OptionCount; ++i) {
    searches[i] = FindRecord(contents, OptionDefinitions[i].Marker);
    anyFound = anyFound || searches[i].Count > 0;
    located.Offsets[i] = searches[i].ValueOffset;
  }
  if (!anyFound) {
    located.Error = "no option block";
    return located;
  }
  for (std::size_t i = 0; i < OptionCount; ++i) {
    const std::string name(OptionDefinitions[i].Name);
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
  for (std::size_t i = 0; i < OptionCount; ++i) {
    const uint8_t stored = contents[offsets[i]];
    char line[64];
    std::snprintf(line, sizeof line, "%.*s=%d (byte 0x%02X)\n",
                  static_cast<int>(OptionDefinitions[i].Name.size()),
                  OptionDefinitions[i].Name.data(),
                  static_cast<int>(ModuleValue(stored, OptionDefinitions[i].Maximum)),
                  static_cast<unsigned>(stored));
    lines += line;
  }
  return lines;
}
