// The underlying library and the tracer's heap block: the services only the module
// itself uses. The Win32 form lives beside this header; natively the tests bring
// the fakes of testing/fake_platform.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

struct Module;  // a loaded underlying library

// Loads the original library ("C2032ORG.DLL", "C2064ORG.DLL" for the 64-bit module)
// from the folder of this module, else by the system's safe search (never the
// current folder or PATH), else the installed "CAPI2032.DLL" ("CAPI2064.DLL") of the
// system folder unless that is a copy of this module: a file that holds the records of
// `ownMarkers` (platform/trace_module_search.h). What was loaded is let go again when it
// is this module itself or its image holds such a record. Null on failure.
Module* LoadTarget(std::span<const std::string_view> ownMarkers);
// Null when the library does not export the name.
void* Resolve(Module* module, const char* name);
void ReleaseTarget(Module* module);

// Heap block of the tracer; null when there is none.
void* Allocate(std::size_t size);
void Free(void* block);

}  // namespace platform
