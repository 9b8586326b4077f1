#include "tools/capi-options/option_settings.h"

#include <array>
#include <cctype>
#include <optional>

#include "capi/options.h"

namespace capi_options {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::size_t> FindOption(std::string_view name) {
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    if (SameName(name, capi::kOptions[i].Name)) return i;
  }
  return std::nullopt;
}

// Decimal digits only; saturates so that long numbers stay out of range.
std::optional<int32_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number > 1000 ? number : number * 10 + (c - '0');
  }
  return number;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

}  // namespace

ParsedSettings ParseSettings(std::span<const std::string_view> arguments) {
  ParsedSettings parsed;
  std::array<bool, capi::kOptionCount> given{};
  for (std::string_view argument : arguments) {
    const std::string quoted = Quoted(argument);
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) {
      parsed.Error = "expected NAME=VALUE, got " + quoted;
      break;
    }
    const std::optional<std::size_t> option = FindOption(argument.substr(0, equals));
    if (!option) {
      parsed.Error = "unknown option in " + quoted;
      break;
    }
    const capi::OptionLayout& definition = capi::kOptions[*option];
    if (given[*option]) {
      parsed.Error = std::string(definition.Name) + " given twice";
      break;
    }
    given[*option] = true;
    const std::optional<int32_t> value = ParseNumber(argument.substr(equals + 1));
    if (!value) {
      parsed.Error = "value is not a number in " + quoted;
      break;
    }
    if (*value > definition.Maximum) {
      parsed.Error = "value out of range in " + quoted + ": " + std::string(definition.Name) +
                     " is 0 to " + std::to_string(definition.Maximum);
      break;
    }
    parsed.Settings.push_back({*option, static_cast<uint8_t>(*value)});
  }
  return parsed;
}

}  // namespace capi_options
