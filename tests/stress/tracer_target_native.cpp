// Natively "loading" is the module entry's process attachment, with the fake
// platform's library made of the stress library's functions.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "interposer/entry_points.h"
#include "interposer/option_block.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/stress/stress_double.h"
#include "tests/stress/tracer_target.h"

namespace {

std::string protocolPath = "capi2032.prt";

void SetExports(TargetLibrary library) {
  struct Export {
    const char* Name;
    void* Function;
    bool InPartial;
  };
  const Export exports[] = {
      {"CAPI_REGISTER", reinterpret_cast<void*>(&stress::Register), true},
      {"CAPI_RELEASE", reinterpret_cast<void*>(&stress::Release), true},
      {"CAPI_PUT_MESSAGE", reinterpret_cast<void*>(&stress::PutMessage), false},
      {"CAPI_GET_MESSAGE", reinterpret_cast<void*>(&stress::GetMessage), true},
      {"CAPI_WAIT_FOR_SIGNAL", reinterpret_cast<void*>(&stress::WaitForSignal), true},
      {"CAPI_GET_MANUFACTURER", reinterpret_cast<void*>(&stress::GetManufacturer), true},
      {"CAPI_GET_VERSION", reinterpret_cast<void*>(&stress::GetVersion), true},
      {"CAPI_GET_SERIAL_NUMBER", reinterpret_cast<void*>(&stress::GetSerialNumber), true},
      {"CAPI_GET_PROFILE", reinterpret_cast<void*>(&stress::GetProfile), false},
      {"CAPI_INSTALLED", reinterpret_cast<void*>(&stress::Installed), false},
      {"CAPI_MANUFACTURER", reinterpret_cast<void*>(&stress::Manufacturer), false},
  };
  for (const Export& e : exports) {
    const bool present =
        library == TargetLibrary::kFull || (library == TargetLibrary::kPartial && e.InPartial);
    fake::SetExport(e.Name, present ? e.Function : nullptr);
  }
}

}  // namespace

void SetBuildPaths(const std::string&, const std::string&) {}
std::string BuildPathArguments() {
  return "";
}

bool LoadTracer(const TracerOptions& options, TargetLibrary library, TargetEntryPoints& entry) {
  fake::Reset();
  fake::RefuseLoad(library == TargetLibrary::kAbsent);
  SetExports(library);
  OptionTraceAll[10] = static_cast<char>(options.TraceAll);
  OptionTraceData[11] = static_cast<char>(options.TraceData);
  OptionCloseProt[11] = static_cast<char>(options.CloseProt);
  setenv("CAPI2032_PRT", protocolPath.c_str(), 1);
  // As a freshly loaded module has it.
  TracerInstance = nullptr;
  TracerCreated = 0;
  AttachCount = 0;
  if (ModuleEntry(kProcessAttach) != 1) {
    // The system detaches a module whose attachment it refused.
    ModuleEntry(kProcessDetach);
    return false;
  }
  entry = TargetEntryPoints{&CAPI_REGISTER,    &CAPI_RELEASE,           &CAPI_PUT_MESSAGE,
                            &CAPI_GET_MESSAGE, &CAPI_WAIT_FOR_SIGNAL,   &CAPI_GET_MANUFACTURER,
                            &CAPI_GET_VERSION, &CAPI_GET_SERIAL_NUMBER, &CAPI_GET_PROFILE,
                            &CAPI_INSTALLED,   &CAPI_MANUFACTURER};
  return true;
}

void UnloadTracer() {
  ModuleEntry(kProcessDetach);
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
