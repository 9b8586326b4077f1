// A CAPI 2.0 library for the stress runs: stateless and free of locks, so that many
// threads reach the tracer at once, and with results that follow from the call
// alone, so that the caller knows what each call must return.
#pragma once

#include <cstdint>

#include "capi/entry_points.h"
#include "capi/message.h"
#include "capi/results.h"

namespace stress {

constexpr uint32_t kProfileBytes = 64;

// What CAPI_PUT_MESSAGE returns for a message: mostly 0, now and then a refusal,
// decided by its MessageNumber.
inline uint32_t PutResult(const void* message) {
  if (message == nullptr) return 0;
  const uint32_t number = capi::NumberOf(message);
  if (number % 17 == 3) return capi::kQueueFull;
  if (number % 23 == 5) return capi::kIllegalCommand;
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

// The thread's last error that each call of the Windows library leaves, of its own for
// every entry point and thread, so that the caller knows what it must find.
inline uint32_t LastErrorOf(capi::Entry entry, uint32_t thread) {
  return 0x20000000u | capi::kEntryPoints[capi::Index(entry)].Ordinal << 16 | (thread & 0xFFFFu);
}

// ApplID for which CAPI_GET_MESSAGE succeeds but hands out a null message.
constexpr uint32_t kNullMessageApplId = 0xFFFF;

// The eleven entry points. CAPI_GET_MESSAGE hands out, once, the message of the
// ApplID's last CAPI_PUT_MESSAGE if it was accepted, else returns 0x1104. CAPI_REGISTER
// sets the ApplID to 1 + MessageBufferSize % 100; CAPI_GET_VERSION gives 2.0 and 1.7;
// the texts are "Stress CAPI" and "1234567". A null reference is never written
// through: the call returns 0 and leaves it, so the tracer's own care shows.
#define CAPI_STRESS_ENTRY(ordinal, name, missing, parameters, arguments) \
  capi::Result CAPI_CALL name parameters;
CAPI_ENTRY_POINTS(CAPI_STRESS_ENTRY)
#undef CAPI_STRESS_ENTRY

// The names that the partial library lacks (its build reads them from here).
inline constexpr capi::Entry kPartialLacks[] = {
    capi::Entry::CAPI_PUT_MESSAGE, capi::Entry::CAPI_GET_PROFILE, capi::Entry::CAPI_INSTALLED,
    capi::Entry::CAPI_MANUFACTURER};

}  // namespace stress
