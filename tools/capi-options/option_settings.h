// The NAME=VALUE arguments that change options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace capi_options {

struct OptionSetting {
  std::size_t Option;  // index into capi::kOptions
  uint8_t ValueByte;
};

struct ParsedSettings {
  std::vector<OptionSetting> Settings;
  std::string Error;  // empty when every argument was a valid, distinct setting
};
// Names are matched without regard to case; values are decimal, 0 up to the maximum.
ParsedSettings ParseSettings(std::span<const std::string_view> arguments);

}  // namespace capi_options
