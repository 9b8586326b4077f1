// capi-options FILE [NAME=VALUE...]: shows and changes the options of a module file.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace capi_options {

constexpr int ExitBadInput = 2;

// ARGUMENTS without the program name. Returns the exit status.
int RunOptionsCommand(std::span<const std::string_view> arguments, std::ostream& out,
                      std::ostream& err);

}  // namespace capi_options
