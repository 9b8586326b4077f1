// Native stand-ins for the platform's library and heap services: a scripted
// "C2032ORG.DLL" whose load can be refused and whose exports can be dropped or
// replaced, and an allocation that can be made to fail and that aligns blocks to 8
// bytes only, as the Win32 heap of a 32-bit process does. Every service call is
// logged so that tests can check the order of events.
#pragma once

#include <string>
#include <vector>

namespace fake {

// Back to the defaults: load succeeds, all eleven names resolve to harmless stubs
// that return 0 (CAPI_GET_MESSAGE: an empty queue), allocation succeeds, empty log.
void Reset();
void RefuseLoad(bool refuse);
void FailAllocation(bool fail);
// Replaces (or with null, drops) the export of that name.
void SetExport(const std::string& name, void* function);
// Events in order: "load", "resolve NAME", "release", "allocate", "free".
const std::vector<std::string>& Events();
void ClearEvents();
// Calls a test's hook at every resolve (to look at the world at that moment).
void OnResolve(void (*hook)(const char* name));
// Calls a test's hook inside every load, as the library's own entry runs while the
// system loads it.
void OnLoad(void (*hook)());
// Loads not yet released.
int LoadedCount();

}  // namespace fake
