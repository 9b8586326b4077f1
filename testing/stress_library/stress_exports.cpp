// The exports of the stress C2032ORG.DLL; the export definition of each variant picks
// which of the eleven names it carries. The DLL has no C runtime: this is its entry.
#include <windows.h>

#include "testing/stress_library/stress_double.h"

extern "C" int CAPI_CALL StressEntry(void* module, unsigned long reason, void* reserved) {
  (void)module, (void)reason, (void)reserved;
  return 1;
}

extern "C" {

#define CAPI_STRESS_EXPORT(ordinal, name, missing, parameters, arguments)       \
  capi::Result CAPI_CALL name parameters {                                      \
    const capi::Result result = stress::name arguments;                         \
    SetLastError(stress::LastErrorOf(capi::Entry::name, GetCurrentThreadId())); \
    return result;                                                              \
  }
CAPI_ENTRY_POINTS(CAPI_STRESS_EXPORT)
#undef CAPI_STRESS_EXPORT

// The one export of the variant that lacks all eleven names.
uint32_t CAPI_CALL StressNothing() {
  return 0;
}

}  // extern "C"
