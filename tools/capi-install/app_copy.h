// capi-install app DIR: the trace module beside the programs of one folder, for them alone.
#pragma once

#include <ostream>
#include <string>

#include "tools/capi-install/install_system.h"

namespace capi_install {

// Returns the exit status.
int CopyForPrograms(InstallSystem& system, const std::string& folder, std::ostream& out,
                    std::ostream& err);

}  // namespace capi_install
