// The simulated CAPI 2.0 library as plain functions, for the C2032ORG.DLL of the
// Windows tests and for the fake library of the native tests alike. Semantics as
// in sim_capi.h.
#pragma once

#include <cstdint>

#include "testing/sim_capi/sim_capi.h"

namespace sim {

uint32_t CAPI_CALL CapiRegister(uint32_t messageBufferSize, uint32_t maxLogicalConnection,
                                uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID);
uint32_t CAPI_CALL CapiRelease(uint32_t applId);
uint32_t CAPI_CALL CapiPutMessage(uint32_t applId, void* message);
uint32_t CAPI_CALL CapiGetMessage(uint32_t applId, void** ppMessage);
uint32_t CAPI_CALL CapiWaitForSignal(uint32_t applId);
uint32_t CAPI_CALL CapiGetManufacturer(char* buffer);
uint32_t CAPI_CALL CapiGetVersion(uint32_t* capiMajor, uint32_t* capiMinor,
                                  uint32_t* manufacturerMajor, uint32_t* manufacturerMinor);
uint32_t CAPI_CALL CapiGetSerialNumber(char* buffer);
uint32_t CAPI_CALL CapiGetProfile(void* buffer, uint32_t controller);
uint32_t CAPI_CALL CapiInstalled();
uint32_t CAPI_CALL CapiManufacturer(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                    uint32_t a5);

SimScript* CAPI_CALL Reset();
void CAPI_CALL QueueMessage(const void* message);

}  // namespace sim
