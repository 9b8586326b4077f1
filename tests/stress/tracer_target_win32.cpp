// On Windows the tracer is the built module (CAPI2032.dll, or CAPI2064.dll in the
// 64-bit build), copied with the wanted option bytes into a folder of its own beside
// the chosen stress library under the original's name.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "capi/module.h"
#include "capi/options.h"
#include "testing/stress_library/stress_double.h"
#include "testing/support/resolve_exports.h"
#include "testing/support/whole_file.h"
#include "tests/stress/tracer_target.h"

namespace {

std::string tracerDll;
std::string libraryFolder;
HMODULE loaded = nullptr;

const char kRoot[] = "c:\\capi-stress";

// ctest hands over host paths; Wine shows the host's root as drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

const char* VariantName(TargetLibrary library) {
  switch (library) {
    case TargetLibrary::kFull:
      return "full";
    case TargetLibrary::kPartial:
      return "partial";
    case TargetLibrary::kNone:
      return "none";
    case TargetLibrary::kAbsent:
      break;
  }
  return "absent";
}

// The folder holding the module with these options beside that library.
std::string Stage(const TracerOptions& options, TargetLibrary library) {
  std::string folder = std::string(kRoot) + "\\stage-" + VariantName(library) + "-";
  for (uint8_t value : options.InOrder()) folder += std::to_string(value) + ".";
  CreateDirectoryA(kRoot, nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string module = folder + "\\" + std::string(capi::kThisModule.ModuleName);
  const std::string target = folder + "\\" + std::string(capi::kThisModule.OriginalName);
  // A process of a run that another one staged finds its folder ready.
  if (GetEnvironmentVariableA("CAPI_STRESS_STAGED", nullptr, 0) != 0) return folder;

  std::string bytes = support::ReadWholeFile(tracerDll);
  if (bytes.empty() || !support::SetOptionBytes(bytes, options)) return "";
  if (!support::WriteWholeFile(module, bytes)) return "";
  DeleteFileA(target.c_str());
  if (library != TargetLibrary::kAbsent) {
    const std::string from = libraryFolder + "\\" + VariantName(library) + "\\" +
                             std::string(capi::kThisModule.OriginalName);
    if (!CopyFileA(from.c_str(), target.c_str(), FALSE)) return "";
  }
  return folder;
}

}  // namespace

void SetBuildPaths(const std::string& tracer, const std::string& libraries) {
  tracerDll = WindowsPath(tracer);
  libraryFolder = WindowsPath(libraries);
}

std::string LibraryFolder() {
  return libraryFolder;
}

std::string BuildPathArguments() {
  return "--tracer \"" + tracerDll + "\" --libraries \"" + libraryFolder + "\"";
}

bool LoadTracer(const TracerOptions& options, TargetLibrary library,
                capi::TargetEntryPoints& entry) {
  const std::string folder = Stage(options, library);
  if (folder.empty()) return false;
  loaded = LoadLibraryA((folder + "\\" + std::string(capi::kThisModule.ModuleName)).c_str());
  if (loaded == nullptr) return false;
  entry = support::ResolveEntryPoints(loaded);
  return true;
}

bool LastErrorKept(capi::Entry entry) {
  return GetLastError() == stress::LastErrorOf(entry, GetCurrentThreadId());
}

uint32_t ThisProcessId() {
  return GetCurrentProcessId();
}

uint32_t ThisThreadId() {
  return GetCurrentThreadId();
}

void UnloadTracer() {
  if (loaded != nullptr) FreeLibrary(loaded);
  loaded = nullptr;
}

std::string ProtocolPath() {
  return std::string(capi::kThisModule.ProtocolPath);
}

void SetProtocolPath(const std::string&) {}

void RemoveProtocol() {
  DeleteFileA(ProtocolPath().c_str());
}

std::string ScratchFolder(const std::string& name) {
  CreateDirectoryA(kRoot, nullptr);
  const std::string folder = std::string(kRoot) + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The staged tracers stay for the writer processes and the next run.
void RemoveScratch() {}
