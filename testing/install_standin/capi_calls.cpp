// A 64-bit CAPI application: loads CAPI2064.DLL as such applications do, asks whether CAPI is
// installed, names the manufacturer, registers and releases. Exit status 0 when every call
// succeeded.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "testing/support/resolve_exports.h"

namespace {

static_assert(sizeof(void*) == 8, "a 64-bit program");
const char Library[] = "CAPI2064.DLL";

}  // namespace

int main() {
  HMODULE module = LoadLibraryA(Library);
  if (module == nullptr) {
    std::printf("capi_calls: %s does not load (error %lu)\n", Library, GetLastError());
    return 1;
  }
  const capi::TargetEntryPoints capi = support::ResolveEntryPoints(module);
  if (!support::ExportsEveryEntryPoint(capi)) {
    std::printf("capi_calls: %s lacks an entry point\n", Library);
    return 1;
  }
  char name[64] = "";
  uint32_t applId = 0;
  const uint32_t results[] = {capi::CodeOf(capi.CAPI_INSTALLED()),
                              capi::CodeOf(capi.CAPI_GET_MANUFACTURER(name)),
                              capi::CodeOf(capi.CAPI_REGISTER(3072, 2, 7, 2048, &applId)),
                              capi::CodeOf(capi.CAPI_RELEASE(applId))};
  std::printf(
      "capi_calls: %s: installed 0x%04X, manufacturer \"%s\", register 0x%04X, "
      "release 0x%04X\n",
      Library, results[0], name, results[2], results[3]);
  FreeLibrary(module);
  for (uint32_t result : results) {
    if (result != 0) return 1;
  }
  return 0;
}
