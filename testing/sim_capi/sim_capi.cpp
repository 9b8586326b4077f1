// The exports of the simulated C2032ORG.DLL: the eleven CAPI 2.0 entry points and
// the scripting functions of sim_capi.h.
#include "testing/sim_capi/sim_library.h"

extern "C" {

uint32_t CAPI_CALL CAPI_REGISTER(uint32_t messageBufferSize, uint32_t maxLogicalConnection,
                                 uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID) {
  return sim::CapiRegister(messageBufferSize, maxLogicalConnection, maxBDataBlocks, maxBDataLen,
                           pApplID);
}
uint32_t CAPI_CALL CAPI_RELEASE(uint32_t applId) {
  return sim::CapiRelease(applId);
}
uint32_t CAPI_CALL CAPI_PUT_MESSAGE(uint32_t applId, void* message) {
  return sim::CapiPutMessage(applId, message);
}
uint32_t CAPI_CALL CAPI_GET_MESSAGE(uint32_t applId, void** ppMessage) {
  return sim::CapiGetMessage(applId, ppMessage);
}
uint32_t CAPI_CALL CAPI_WAIT_FOR_SIGNAL(uint32_t applId) {
  return sim::CapiWaitForSignal(applId);
}
uint32_t CAPI_CALL CAPI_GET_MANUFACTURER(char* buffer) {
  return sim::CapiGetManufacturer(buffer);
}
uint32_t CAPI_CALL CAPI_GET_VERSION(uint32_t* capiMajor, uint32_t* capiMinor,
                                    uint32_t* manufacturerMajor, uint32_t* manufacturerMinor) {
  return sim::CapiGetVersion(capiMajor, capiMinor, manufacturerMajor, manufacturerMinor);
}
uint32_t CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* buffer) {
  return sim::CapiGetSerialNumber(buffer);
}
uint32_t CAPI_CALL CAPI_GET_PROFILE(void* buffer, uint32_t controller) {
  return sim::CapiGetProfile(buffer, controller);
}
uint32_t CAPI_CALL CAPI_INSTALLED() {
  return sim::CapiInstalled();
}
uint32_t CAPI_CALL CAPI_MANUFACTURER(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                     uint32_t a5) {
  return sim::CapiManufacturer(a1, a2, a3, a4, a5);
}

SimScript* CAPI_CALL SimReset() {
  return sim::Reset();
}
void CAPI_CALL SimQueueMessage(const void* message) {
  sim::QueueMessage(message);
}

}  // extern "C"
