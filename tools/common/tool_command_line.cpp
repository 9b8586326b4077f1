#include "tools/common/tool_command_line.h"

#include "capi/version.h"

namespace tool {

bool AsksForHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "/?";
}

bool AsksForVersion(std::string_view argument) {
  return argument == "--version";
}

Asked AskedFor(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (AsksForHelp(argument)) return Asked::Help;
    if (AsksForVersion(argument)) return Asked::Version;
  }
  return Asked::Nothing;
}

std::string VersionLine(std::string_view tool) {
  return std::string(tool) + " " CAPI_VERSION_TEXT "\n";
}

}  // namespace tool
