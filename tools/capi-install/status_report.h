// capi-install status: what the system folders hold for each module, and its protocol files.
#pragma once

#include <ostream>

#include "tools/capi-install/install_system.h"

namespace capi_install {

void WriteStatus(InstallSystem& system, std::ostream& out);

}  // namespace capi_install
