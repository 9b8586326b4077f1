// The module entry of CAPI2032.dll.
#include <windows.h>

#include "interposer/capi_tracer.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return ModuleEntry(reason) != 0 ? TRUE : FALSE;
}
