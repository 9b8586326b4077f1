// The module entry of the trace module.
#include <windows.h>

#include "interposer/module_entry.h"

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);

// Called by the C runtime's start code for every notification but the one at the end
// of the process (see CapiDllEntry).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return interposer::ModuleEntry(reason) ? TRUE : FALSE;
}

// The DLL's entry point. A non-null reserved value at the process detachment means the
// process is ending: the system has stopped the other threads wherever they were, maybe
// inside the C runtime's heap. The C runtime's exit code frees memory, so it is left
// out and the tracer only writes what it holds; the system reclaims the rest.
extern "C" BOOL WINAPI CapiDllEntry(HANDLE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    interposer::ModuleEntry(reason, true);
    return TRUE;
  }
  return DllMainCRTStartup(instance, reason, reserved);
}
