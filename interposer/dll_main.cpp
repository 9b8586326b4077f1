// The module entry of CAPI2032.dll.
#include <windows.h>

#include "interposer/capi_tracer.h"

// A non-null reserved value at the process detachment: the process is ending.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  return ModuleEntry(reason, reason == DLL_PROCESS_DETACH && reserved != nullptr) != 0 ? TRUE
                                                                                       : FALSE;
}
