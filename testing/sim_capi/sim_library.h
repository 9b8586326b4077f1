// The simulated CAPI 2.0 library as plain functions, for the C2032ORG.DLL of the
// Windows tests and for the fake library of the native tests alike. Semantics as
// in sim_capi.h. The entry points bear the names of the eleven they stand for.
#pragma once

#include <cstdint>

#include "testing/sim_capi/sim_capi.h"

namespace sim {

#define CAPI_SIM_ENTRY(ordinal, name, missing, parameters, arguments) \
  capi::Result CAPI_CALL name parameters;
CAPI_ENTRY_POINTS(CAPI_SIM_ENTRY)
#undef CAPI_SIM_ENTRY

SimScript* CAPI_CALL Reset();
void CAPI_CALL QueueMessage(const void* message);
// A last error of its own for this call of `entry`, kept in the script.
uint32_t NextLastError(capi::Entry entry);

}  // namespace sim
