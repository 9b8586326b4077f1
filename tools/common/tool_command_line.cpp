#include "tools/common/tool_command_line.h"

#include "capi/version.h"

namespace tool {

namespace {

template <typename Text>
std::optional<std::string> Answer(std::span<const Text> arguments, std::string_view tool,
                                  std::string_view help) {
  for (std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h" || argument == "/?") return std::string(help);
    if (argument == "--version") return std::string(tool) + " " CAPI_VERSION_TEXT "\n";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> HelpOrVersion(std::span<const std::string> arguments,
                                         std::string_view tool, std::string_view help) {
  return Answer(arguments, tool, help);
}

std::optional<std::string> HelpOrVersion(std::span<const std::string_view> arguments,
                                         std::string_view tool, std::string_view help) {
  return Answer(arguments, tool, help);
}

}  // namespace tool
