// Natively: the simulated library's eleven entry points as the fake platform's
// C2032ORG.DLL (link capi_fake_platform and capi_sim_library).
#pragma once

#include "testing/fake_platform/fake_platform.h"
#include "testing/sim_capi/sim_library.h"

namespace sim {

inline void InstallAsFakeTarget() {
  auto function = [](auto* f) { return reinterpret_cast<void*>(f); };
  fake::Reset();
  fake::SetExport("CAPI_REGISTER", function(&CapiRegister));
  fake::SetExport("CAPI_RELEASE", function(&CapiRelease));
  fake::SetExport("CAPI_PUT_MESSAGE", function(&CapiPutMessage));
  fake::SetExport("CAPI_GET_MESSAGE", function(&CapiGetMessage));
  fake::SetExport("CAPI_WAIT_FOR_SIGNAL", function(&CapiWaitForSignal));
  fake::SetExport("CAPI_GET_MANUFACTURER", function(&CapiGetManufacturer));
  fake::SetExport("CAPI_GET_VERSION", function(&CapiGetVersion));
  fake::SetExport("CAPI_GET_SERIAL_NUMBER", function(&CapiGetSerialNumber));
  fake::SetExport("CAPI_GET_PROFILE", function(&CapiGetProfile));
  fake::SetExport("CAPI_INSTALLED", function(&CapiInstalled));
  fake::SetExport("CAPI_MANUFACTURER", function(&CapiManufacturer));
}

}  // namespace sim
