#include "tools/capi-install/trace_module.h"

#include "tools/capi-install/library_pair.h"
#include "tools/capi-install/module_options.h"

namespace capi_install {

namespace {

std::string ParentOf(const std::string& folder) {
  const std::size_t slash = folder.find_last_of("\\/", folder.size() - 1);
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace

TraceModule FindTraceModule(InstallSystem& system, const ModuleKind& kind) {
  std::string folder = system.ProgramFolder();
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const std::string beside = JoinPath(folder, kind.ModuleName);
  const std::string parent = ParentOf(folder);
  const std::string sibling =
      parent.empty() ? std::string() : JoinPath(JoinPath(parent, kind.DistFolder), kind.ModuleName);
  TraceModule module;
  for (const std::string& path : {beside, sibling}) {
    if (path.empty() || !system.Size(path)) continue;
    module.Path = path;
    const Outcome read = system.Read(path, module.Contents);
    if (!read.Ok()) {
      module.Error = path + ": cannot read it: " + read.Reason;
    } else if (std::string problem = MachineProblem(module.Contents, kind); !problem.empty()) {
      module.Error = path + ": " + problem;
    } else if (!IsTraceModule(module.Contents)) {
      module.Error = path + ": is not the trace module (it has no option records)";
    } else if (const std::string error = OptionsError(module.Contents); !error.empty()) {
      module.Error = path + ": its options cannot be read (" + error + ")";
    }
    return module;
  }
  module.Missing = true;
  module.Error = beside + ": missing: capi-install takes the " + std::string(kind.Label) +
                 " trace module from beside itself";
  if (!sibling.empty()) module.Error += " or from " + sibling;
  return module;
}

}  // namespace capi_install
