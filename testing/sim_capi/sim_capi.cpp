// The exports of the simulated C2032ORG.DLL: the eleven CAPI 2.0 entry points and
// the scripting functions of sim_capi.h.
#include <windows.h>

#include "testing/sim_capi/sim_library.h"

extern "C" {

// Each call leaves a last error of its own, as a library's system calls would.
#define CAPI_SIM_EXPORT(ordinal, name, missing, parameters, arguments) \
  capi::Result CAPI_CALL name parameters {                             \
    const capi::Result result = sim::name arguments;                   \
    SetLastError(sim::NextLastError(capi::Entry::name));               \
    return result;                                                     \
  }
CAPI_ENTRY_POINTS(CAPI_SIM_EXPORT)
#undef CAPI_SIM_EXPORT

SimScript* CAPI_CALL SimReset() {
  return sim::Reset();
}
void CAPI_CALL SimQueueMessage(const void* message) {
  sim::QueueMessage(message);
}

}  // extern "C"
