// Natively "loading" is the module entry's process attachment, with the fake
// platform's library made of the stress library's functions.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <iterator>

#include "interposer/entry_points.h"
#include "interposer/module_entry.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/stress_library/stress_double.h"
#include "testing/support/linked_module.h"
#include "tests/stress/tracer_target.h"

namespace {

std::string protocolPath = "capi2032.prt";

bool Exported(TargetLibrary library, capi::Entry entry) {
  return library == TargetLibrary::kFull ||
         (library == TargetLibrary::kPartial &&
          std::find(std::begin(stress::kPartialLacks), std::end(stress::kPartialLacks), entry) ==
              std::end(stress::kPartialLacks));
}

void SetExports(TargetLibrary library) {
#define CAPI_STRESS_FAKE_EXPORT(ordinal, name, missing, parameters, arguments) \
  fake::SetExport(#name, Exported(library, capi::Entry::name)                  \
                             ? reinterpret_cast<void*>(&stress::name)          \
                             : nullptr);
  CAPI_ENTRY_POINTS(CAPI_STRESS_FAKE_EXPORT)
#undef CAPI_STRESS_FAKE_EXPORT
}

}  // namespace

void SetBuildPaths(const std::string&, const std::string&) {}
bool LastErrorKept(capi::Entry) {
  return true;
}
uint32_t ThisProcessId() {
  return static_cast<uint32_t>(getpid());
}
uint32_t ThisThreadId() {
  return static_cast<uint32_t>(gettid());
}
std::string BuildPathArguments() {
  return "";
}

bool LoadTracer(const TracerOptions& options, TargetLibrary library,
                capi::TargetEntryPoints& entry) {
  support::LoadModuleAfresh(protocolPath, options);
  fake::RefuseLoad(library == TargetLibrary::kAbsent);
  SetExports(library);
  if (!interposer::ModuleEntry(interposer::kProcessAttach)) {
    // The system detaches a module whose attachment it refused.
    interposer::ModuleEntry(interposer::kProcessDetach);
    return false;
  }
  entry = capi::TargetEntryPoints{
#define CAPI_EXPORTED(ordinal, name, missing, parameters, arguments) &name,
      CAPI_ENTRY_POINTS(CAPI_EXPORTED)
#undef CAPI_EXPORTED
  };
  return true;
}

void UnloadTracer() {
  interposer::ModuleEntry(interposer::kProcessDetach);
}

std::string ProtocolPath() {
  return protocolPath;
}

void SetProtocolPath(const std::string& path) {
  protocolPath = path;
}

namespace {

// CAPI_STRESS_KEEP set: the files stay for a look at them.
bool Keep() {
  return getenv("CAPI_STRESS_KEEP") != nullptr;
}

std::filesystem::path ScratchRoot() {
  return std::filesystem::temp_directory_path() / ("capi-stress-" + std::to_string(getpid()));
}

}  // namespace

void RemoveProtocol() {
  if (!Keep()) unlink(protocolPath.c_str());
}

void RemoveScratch() {
  if (Keep()) return;
  std::error_code ignored;
  std::filesystem::remove_all(ScratchRoot(), ignored);
}

std::string ScratchFolder(const std::string& name) {
  const std::filesystem::path folder = ScratchRoot() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}
