// The tracer under test, loaded as an application loads CAPI2032.dll: natively the
// interposer attached to the stress library through the fake platform, on Windows
// the built DLL (a copy with the wanted option bytes) beside a stress C2032ORG.DLL.
#pragma once

#include <cstdint>
#include <string>

#include "capi/entry_points.h"
#include "testing/support/option_bytes.h"

using TracerOptions = support::OptionBytes;

// Which C2032ORG.DLL stands beside the tracer.
enum class TargetLibrary {
  kFull,     // the eleven names
  kPartial,  // lacks CAPI_PUT_MESSAGE, CAPI_GET_PROFILE, CAPI_INSTALLED, CAPI_MANUFACTURER
  kNone,     // none of the eleven names
  kAbsent,   // no C2032ORG.DLL at all
};

// Where the built files are (Windows: the tracer DLL and the folder holding the
// full/, partial/ and none/ variants of the stress library); unused natively.
void SetBuildPaths(const std::string& tracerDll, const std::string& libraryFolder);
// Windows: the folder holding the stress library's variants and ExitMarker.dll.
std::string LibraryFolder();
// The same paths as command-line arguments for a child process.
std::string BuildPathArguments();

// Loads the tracer; false when the load was refused (then `entry` is untouched).
bool LoadTracer(const TracerOptions& options, TargetLibrary library,
                capi::TargetEntryPoints& entry);
void UnloadTracer();

// Whether the calling thread's last error is what the stress library's call of
// `entry` left (Windows); natively there is none and this is always true.
bool LastErrorKept(capi::Entry entry);

// The ids of the calling process and thread, as the system shows them.
uint32_t ThisProcessId();
uint32_t ThisThreadId();

// The protocol file the tracer writes. Natively it can be pointed elsewhere before
// a load; on Windows it is always c:\capi2032.prt.
std::string ProtocolPath();
void SetProtocolPath(const std::string& path);
void RemoveProtocol();

// A folder for a scenario's scratch files; RemoveScratch removes them all.
std::string ScratchFolder(const std::string& name);
void RemoveScratch();
