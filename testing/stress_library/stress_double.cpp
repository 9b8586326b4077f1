#include "testing/stress_library/stress_double.h"

#include <atomic>

namespace stress {

namespace {

// The message each ApplID had accepted last, by its low byte: each writer of the
// stress runs has an ApplID of its own. Kept out of thread-local storage, whose
// upkeep in the C runtime takes locks that a thread ended by ExitProcess may hold.
std::atomic<void*> accepted[256];

std::atomic<void*>& AcceptedOf(uint32_t applId) {
  return accepted[applId & 0xFF];
}

// The DLLs of this library run without a C runtime: nothing of theirs can wait for
// a lock of the runtime's at process exit.
void CopyText(char* to, const char* text) {
  while ((*to++ = *text++) != '\0') {
  }
}

}  // namespace

capi::Result CAPI_CALL CAPI_REGISTER(capi::Argument messageBufferSize, capi::Argument,
                                     capi::Argument, capi::Argument, uint32_t* pApplID) {
  if (pApplID != nullptr) *pApplID = 1 + messageBufferSize % 100;
  return 0;
}

capi::Result CAPI_CALL CAPI_RELEASE(capi::Argument applId) {
  return applId == 0 ? capi::kIllegalApplId : 0;
}

capi::Result CAPI_CALL CAPI_PUT_MESSAGE(capi::Argument applId, void* message) {
  const uint32_t result = PutResult(message);
  AcceptedOf(applId).store(result == 0 ? message : nullptr, std::memory_order_relaxed);
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MESSAGE(capi::Argument applId, void** ppMessage) {
  if (ppMessage == nullptr) return 0;
  if (applId == kNullMessageApplId) {
    *ppMessage = nullptr;
    return 0;
  }
  void* message = AcceptedOf(applId).exchange(nullptr, std::memory_order_relaxed);
  if (message == nullptr) return capi::kQueueEmpty;
  *ppMessage = message;
  return 0;
}

capi::Result CAPI_CALL CAPI_WAIT_FOR_SIGNAL(capi::Argument applId) {
  return applId % 2 == 0 ? 0 : capi::kIllegalApplId;
}

capi::Result CAPI_CALL CAPI_GET_MANUFACTURER(char* buffer) {
  if (buffer != nullptr) CopyText(buffer, "Stress CAPI");
  return 0;
}

capi::Result CAPI_CALL CAPI_GET_VERSION(uint32_t* capiMajor, uint32_t* capiMinor,
                                        uint32_t* manufacturerMajor, uint32_t* manufacturerMinor) {
  const uint32_t values[4] = {2, 0, 1, 7};
  uint32_t* const to[4] = {capiMajor, capiMinor, manufacturerMajor, manufacturerMinor};
  for (int i = 0; i < 4; ++i) {
    if (to[i] != nullptr) *to[i] = values[i];
  }
  return 0;
}

capi::Result CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* buffer) {
  if (buffer != nullptr) CopyText(buffer, "1234567");
  return 0;
}

capi::Result CAPI_CALL CAPI_GET_PROFILE(void* buffer, capi::Argument controller) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (bytes == nullptr) return 0;
  for (uint32_t i = 0; i < kProfileBytes; ++i) bytes[i] = ProfileByte(controller, i);
  return 0;
}

capi::Result CAPI_CALL CAPI_INSTALLED() {
  return 0;
}

capi::Result CAPI_CALL CAPI_MANUFACTURER(capi::Argument a1, capi::Argument a2, capi::Argument a3,
                                         capi::Argument a4, capi::Argument a5) {
  return ManufacturerResult(a1, a2, a3, a4, a5);
}

}  // namespace stress
