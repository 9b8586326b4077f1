// A 64-bit CAPI application: loads CAPI2064.DLL as such applications do, asks whether CAPI is
// installed, names the manufacturer, registers and releases. Exit status 0 when every call
// succeeded.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

static_assert(sizeof(void*) == 8, "a 64-bit program");
const char Library[] = "CAPI2064.DLL";

using InstalledFn = DWORD(WINAPI*)();
using ManufacturerFn = DWORD(WINAPI*)(char*);
using RegisterFn = DWORD(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
using ReleaseFn = DWORD(WINAPI*)(DWORD);

template <typename Fn>
Fn Resolve(HMODULE module, const char* name) {
  const FARPROC address = GetProcAddress(module, name);
  Fn fn;
  static_assert(sizeof fn == sizeof address);
  std::memcpy(&fn, &address, sizeof fn);
  return fn;
}

}  // namespace

int main() {
  HMODULE capi = LoadLibraryA(Library);
  if (capi == nullptr) {
    std::printf("capi_calls: %s does not load (error %lu)\n", Library, GetLastError());
    return 1;
  }
  const auto installed = Resolve<InstalledFn>(capi, "CAPI_INSTALLED");
  const auto manufacturer = Resolve<ManufacturerFn>(capi, "CAPI_GET_MANUFACTURER");
  const auto registering = Resolve<RegisterFn>(capi, "CAPI_REGISTER");
  const auto release = Resolve<ReleaseFn>(capi, "CAPI_RELEASE");
  if (!installed || !manufacturer || !registering || !release) {
    std::printf("capi_calls: %s lacks an entry point\n", Library);
    return 1;
  }
  char name[64] = "";
  DWORD applId = 0;
  const DWORD results[] = {installed(), manufacturer(name), registering(3072, 2, 7, 2048, &applId),
                           release(applId)};
  std::printf(
      "capi_calls: %s: installed 0x%04lX, manufacturer \"%s\", register 0x%04lX, "
      "release 0x%04lX\n",
      Library, results[0], name, results[2], results[3]);
  FreeLibrary(capi);
  for (DWORD result : results) {
    if (result != 0) return 1;
  }
  return 0;
}
