// A CAPI 2.0 library for the stress runs: stateless and free of locks, so that many
// threads reach the tracer at once, and with results that follow from the call
// alone, so that the caller knows what each call must return.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace stress {

constexpr uint32_t kQueueFull = 0x1103;
constexpr uint32_t kQueueEmpty = 0x1104;
constexpr uint32_t kIllegalCommand = 0x1108;
constexpr uint32_t kProfileBytes = 64;

// What CAPI_PUT_MESSAGE returns for a message: mostly 0, now and then a refusal,
// decided by its MessageNumber.
inline uint32_t PutResult(const void* message) {
  if (message == nullptr) return 0;
  const auto* bytes = static_cast<const uint8_t*>(message);
  const uint32_t number = bytes[6] | bytes[7] << 8;
  if (number % 17 == 3) return kQueueFull;
  if (number % 23 == 5) return kIllegalCommand;
  return 0;
}
// The profile that CAPI_GET_PROFILE fills in for a controller.
inline uint8_t ProfileByte(uint32_t controller, uint32_t index) {
  return static_cast<uint8_t>(controller * 37 + index * 5);
}
// CAPI_MANUFACTURER hands back a mix of its arguments.
inline uint32_t ManufacturerResult(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                   uint32_t a5) {
  return a1 ^ (a2 << 1) ^ (a3 << 2) ^ (a4 << 3) ^ (a5 << 4);
}

// ApplID for which CAPI_GET_MESSAGE succeeds but hands out a null message.
constexpr uint32_t kNullMessageApplId = 0xFFFF;

// The eleven entry points. CAPI_GET_MESSAGE hands out, once, the message of the
// ApplID's last CAPI_PUT_MESSAGE if it was accepted, else returns 0x1104. CAPI_REGISTER
// sets the ApplID to 1 + MessageBufferSize % 100; CAPI_GET_VERSION gives 2.0 and 1.7;
// the texts are "Stress CAPI" and "1234567". A null reference is never written
// through: the call returns 0 and leaves it, so the tracer's own care shows.
uint32_t CAPI_CALL Register(uint32_t messageBufferSize, uint32_t maxLogicalConnection,
                            uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID);
uint32_t CAPI_CALL Release(uint32_t applId);
uint32_t CAPI_CALL PutMessage(uint32_t applId, void* message);
uint32_t CAPI_CALL GetMessage(uint32_t applId, void** ppMessage);
uint32_t CAPI_CALL WaitForSignal(uint32_t applId);
uint32_t CAPI_CALL GetManufacturer(char* buffer);
uint32_t CAPI_CALL GetVersion(uint32_t* capiMajor, uint32_t* capiMinor, uint32_t* manufacturerMajor,
                              uint32_t* manufacturerMinor);
uint32_t CAPI_CALL GetSerialNumber(char* buffer);
uint32_t CAPI_CALL GetProfile(void* buffer, uint32_t controller);
uint32_t CAPI_CALL Installed();
uint32_t CAPI_CALL Manufacturer(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5);

}  // namespace stress
