#include "testing/stress/stress_double.h"

#include <cstring>

namespace stress {

namespace {

thread_local void* accepted = nullptr;

}  // namespace

uint32_t CAPI_CALL Register(uint32_t messageBufferSize, uint32_t, uint32_t, uint32_t,
                            uint32_t* pApplID) {
  if (pApplID != nullptr) *pApplID = 1 + messageBufferSize % 100;
  return 0;
}

uint32_t CAPI_CALL Release(uint32_t applId) {
  return applId == 0 ? 0x1101 : 0;
}

uint32_t CAPI_CALL PutMessage(uint32_t, void* message) {
  const uint32_t result = PutResult(message);
  accepted = result == 0 ? message : nullptr;
  return result;
}

uint32_t CAPI_CALL GetMessage(uint32_t applId, void** ppMessage) {
  if (ppMessage == nullptr) return 0;
  if (applId == kNullMessageApplId) {
    *ppMessage = nullptr;
    return 0;
  }
  if (accepted == nullptr) return kQueueEmpty;
  *ppMessage = accepted;
  accepted = nullptr;
  return 0;
}

uint32_t CAPI_CALL WaitForSignal(uint32_t applId) {
  return applId % 2 == 0 ? 0 : 0x1101;
}

uint32_t CAPI_CALL GetManufacturer(char* buffer) {
  if (buffer != nullptr) std::strcpy(buffer, "Stress CAPI");
  return 0;
}

uint32_t CAPI_CALL GetVersion(uint32_t* capiMajor, uint32_t* capiMinor, uint32_t* manufacturerMajor,
                              uint32_t* manufacturerMinor) {
  const uint32_t values[4] = {2, 0, 1, 7};
  uint32_t* const to[4] = {capiMajor, capiMinor, manufacturerMajor, manufacturerMinor};
  for (int i = 0; i < 4; ++i) {
    if (to[i] != nullptr) *to[i] = values[i];
  }
  return 0;
}

uint32_t CAPI_CALL GetSerialNumber(char* buffer) {
  if (buffer != nullptr) std::strcpy(buffer, "1234567");
  return 0;
}

uint32_t CAPI_CALL GetProfile(void* buffer, uint32_t controller) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (bytes == nullptr) return 0;
  for (uint32_t i = 0; i < kProfileBytes; ++i) bytes[i] = ProfileByte(controller, i);
  return 0;
}

uint32_t CAPI_CALL Installed() {
  return 0;
}

uint32_t CAPI_CALL Manufacturer(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
  return ManufacturerResult(a1, a2, a3, a4, a5);
}

}  // namespace stress
