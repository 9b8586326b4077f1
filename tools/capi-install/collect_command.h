// capi-install collect FILE.zip [--raw]: one file for support. It holds both modules'
// protocol files with their rotated ones, redacted unless RAW (one set of stand-ins for all
// of them), what status shows (the modules' and libraries' versions and options) and the
// Windows version.
#pragma once

#include <ostream>
#include <string>

#include "tools/capi-install/install_system.h"

namespace capi_install {

// Returns the exit status.
int Collect(InstallSystem& system, const std::string& zip, bool raw, std::ostream& out,
            std::ostream& err);

}  // namespace capi_install
