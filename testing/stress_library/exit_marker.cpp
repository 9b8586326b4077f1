// ExitMarker.dll: an application loads it before CAPI2032.dll, so the system detaches
// it after CAPI2032.dll when the process ends. At that detachment it creates the file
// named by CAPI_STRESS_DETACHED: its presence shows that the tracer's own detachment
// has returned. No C runtime, so that nothing of its own can hang at the end.
#include <windows.h>

extern "C" BOOL WINAPI MarkerEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_DETACH) return TRUE;
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("CAPI_STRESS_DETACHED", path, sizeof path);
  if (length == 0 || length >= sizeof path) return TRUE;
  const HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
