// The exports of the stress C2032ORG.DLL; the .def file of each variant picks which
// of the eleven names it carries. The DLL has no C runtime: this is its entry.
#include "testing/stress/stress_double.h"

extern "C" int CAPI_CALL StressEntry(void* module, unsigned long reason, void* reserved) {
  (void)module, (void)reason, (void)reserved;
  return 1;
}

extern "C" {

uint32_t CAPI_CALL CAPI_REGISTER(uint32_t messageBufferSize, uint32_t maxLogicalConnection,
                                 uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID) {
  return stress::Register(messageBufferSize, maxLogicalConnection, maxBDataBlocks, maxBDataLen,
                          pApplID);
}
uint32_t CAPI_CALL CAPI_RELEASE(uint32_t applId) {
  return stress::Release(applId);
}
uint32_t CAPI_CALL CAPI_PUT_MESSAGE(uint32_t applId, void* message) {
  return stress::PutMessage(applId, message);
}
uint32_t CAPI_CALL CAPI_GET_MESSAGE(uint32_t applId, void** ppMessage) {
  return stress::GetMessage(applId, ppMessage);
}
uint32_t CAPI_CALL CAPI_WAIT_FOR_SIGNAL(uint32_t applId) {
  return stress::WaitForSignal(applId);
}
uint32_t CAPI_CALL CAPI_GET_MANUFACTURER(char* buffer) {
  return stress::GetManufacturer(buffer);
}
uint32_t CAPI_CALL CAPI_GET_VERSION(uint32_t* capiMajor, uint32_t* capiMinor,
                                    uint32_t* manufacturerMajor, uint32_t* manufacturerMinor) {
  return stress::GetVersion(capiMajor, capiMinor, manufacturerMajor, manufacturerMinor);
}
uint32_t CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* buffer) {
  return stress::GetSerialNumber(buffer);
}
uint32_t CAPI_CALL CAPI_GET_PROFILE(void* buffer, uint32_t controller) {
  return stress::GetProfile(buffer, controller);
}
uint32_t CAPI_CALL CAPI_INSTALLED() {
  return stress::Installed();
}
uint32_t CAPI_CALL CAPI_MANUFACTURER(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                     uint32_t a5) {
  return stress::Manufacturer(a1, a2, a3, a4, a5);
}

}  // extern "C"

// The one export of the variant that lacks all eleven names.
extern "C" uint32_t CAPI_CALL StressNothing() {
  return 0;
}
