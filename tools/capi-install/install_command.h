// capi-install status | install [--32|--64] [NAME=VALUE...] | uninstall [--32|--64] | app DIR
// | fresh [--32|--64] | collect FILE.zip [--raw]
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "tools/capi-install/install_system.h"

namespace capi_install {

// ARGUMENTS without the program name. Returns the exit status (exit_status.h).
int RunInstallCommand(std::span<const std::string_view> arguments, InstallSystem& system,
                      std::ostream& out, std::ostream& err);

}  // namespace capi_install
