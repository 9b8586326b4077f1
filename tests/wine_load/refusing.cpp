// A C2032ORG.DLL whose entry refuses to be loaded, as one with a missing dependency or
// of the wrong kind fails to load; what it would export does not matter then.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
