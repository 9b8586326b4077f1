// The trace modules that come with capi-install.
#pragma once

#include <string>

#include "tools/capi-install/install_system.h"
#include "tools/capi-install/module_kinds.h"

namespace capi_install {

struct TraceModule {
  std::string Path;
  Bytes Contents;
  std::string Error;     // a line naming the file when there is no usable module
  bool Missing = false;  // there is no such file at all
};

// The trace module of KIND beside capi-install, else in the distribution's folder of that
// kind beside capi-install's own (dist\win64 beside dist\win32); never from the current
// folder or PATH.
TraceModule FindTraceModule(InstallSystem& system, const ModuleKind& kind);

}  // namespace capi_install
