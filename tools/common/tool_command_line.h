// What every tool answers alike: help and its version.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tool {

// When an argument asks for help ("--help", "-h", or "/?" as Windows programs take it) or
// for the version ("--version"), the text that answers it: HELP, or the tool's name and the
// release's version ("capi-decode 1.0.0.1"). The first such argument counts, wherever it
// stands; nothing else is done then.
std::optional<std::string> HelpOrVersion(std::span<const std::string> arguments,
                                         std::string_view tool, std::string_view help);
std::optional<std::string> HelpOrVersion(std::span<const std::string_view> arguments,
                                         std::string_view tool, std::string_view help);

}  // namespace tool
