// Natively: the simulated library's eleven entry points as the fake platform's
// C2032ORG.DLL (link capi_fake_platform and capi_sim_library).
#pragma once

#include "testing/fake_platform/fake_platform.h"
#include "testing/sim_capi/sim_library.h"

namespace sim {

inline void InstallAsFakeTarget() {
  fake::Reset();
#define CAPI_SIM_FAKE_EXPORT(ordinal, name, missing, parameters, arguments) \
  fake::SetExport(#name, reinterpret_cast<void*>(&sim::name));
  CAPI_ENTRY_POINTS(CAPI_SIM_FAKE_EXPORT)
#undef CAPI_SIM_FAKE_EXPORT
}

}  // namespace sim
