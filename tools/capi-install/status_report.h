// capi-install status: what the system folders hold for each module, and its protocol files.
#pragma once

#include <ostream>

#include <string>

#include "tools/capi-install/library_pair.h"

namespace capi_install {

// capi-install's own version first, then each system folder.
void WriteStatus(InstallSystem& system, std::ostream& out);

// The version of FILE when it is the trace module of another release than this
// capi-install's, whose module uninstall and install would put in its place; else empty.
std::string OtherRelease(InstallSystem& system, const LibraryFile& file);

}  // namespace capi_install
