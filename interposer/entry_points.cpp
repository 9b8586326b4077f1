// Every entry point calls the same-named one of the underlying library first, then
// records the call, and returns the library's result unchanged.
#include "interposer/entry_points.h"

#include "decoder/message_trace.h"
#include "interposer/capi_tracer.h"
#include "protocol/protocol_writer.h"

char ProfileText[kProfileTextSize];

namespace {

// CAPI 2.0's "not installed" results, for an entry point that the underlying
// library does not export: the registration class and the message exchange class.
constexpr uint32_t kNotInstalled = 0x1009;
constexpr uint32_t kExchangeNotInstalled = 0x1109;
// The routine results that stay out of the protocol while TraceAll is 0.
constexpr uint32_t kQueueFull = 0x1103;
constexpr uint32_t kQueueEmpty = 0x1104;

// The buffer sizes that CAPI 2.0 fixes: a text without NUL is cut there.
constexpr int kManufacturerTextMax = 64;
constexpr int kSerialNumberTextMax = 8;
constexpr uint32_t kProfileBytes = 64;

template <typename Fn, typename... Args>
uint32_t Forward(Fn target, uint32_t missing, Args... args) {
  return target != nullptr ? target(args...) : missing;
}

// What the record shows for a reference that is null.
uint32_t ValueAt(const uint32_t* reference) {
  return reference != nullptr ? *reference : 0;
}
const char* TextAt(const char* reference) {
  return reference != nullptr ? reference : "";
}

}  // namespace

void HexProfile(char* destination, const void* source, uint32_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const uint8_t*>(source);
  for (uint32_t i = 0; i < count; ++i) {
    *destination++ = kDigits[bytes[i] >> 4];
    *destination++ = kDigits[bytes[i] & 0x0F];
    *destination++ = ' ';
  }
  destination[0] = '\n';
  destination[1] = '\0';
}

extern "C" {

uint32_t CAPI_CALL CAPI_REGISTER(uint32_t MessageBufferSize, uint32_t maxLogicalConnection,
                                 uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_REGISTER, kNotInstalled, MessageBufferSize,
                                  maxLogicalConnection, maxBDataBlocks, maxBDataLen, pApplID);
  ProtPrint(tracer,
            "\nCAPI_REGISTER: 0x%04X\nMessageBufferSize %u\nmaxLogicalConnection %u\n"
            "maxBDataBlocks %u\nmaxBDataLen %u\nApplID %u\n",
            result, MessageBufferSize, maxLogicalConnection, maxBDataBlocks, maxBDataLen,
            ValueAt(pApplID));
  return result;
}

uint32_t CAPI_CALL CAPI_RELEASE(uint32_t ApplID) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_RELEASE, kExchangeNotInstalled, ApplID);
  ProtPrint(tracer, "\nCAPI_RELEASE: 0x%04X\nApplID %u\n", result, ApplID);
  return result;
}

uint32_t CAPI_CALL CAPI_PUT_MESSAGE(uint32_t ApplID, void* pCAPIMessage) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result =
      Forward(tracer->Target.CAPI_PUT_MESSAGE, kExchangeNotInstalled, ApplID, pCAPIMessage);
  const bool record = (result != 0 && result != kQueueFull) || tracer->TraceAll != 0;
  const bool block = result == 0 && pCAPIMessage != nullptr;
  if (record) {
    // One hold, so that the message block follows its own call record.
    RecordGuard guard(tracer);
    ProtPrint(tracer, "\nCAPI_PUT_MESSAGE: 0x%04X\nApplID %u\n", result, ApplID);
    if (block) TraceMessage(tracer, pCAPIMessage);
  } else if (block) {
    TraceMessage(tracer, pCAPIMessage);  // takes the lock only to write the block
  }
  return result;
}

uint32_t CAPI_CALL CAPI_GET_MESSAGE(uint32_t ApplID, void** ppCAPIMessage) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result =
      Forward(tracer->Target.CAPI_GET_MESSAGE, kExchangeNotInstalled, ApplID, ppCAPIMessage);
  const bool record = (result != 0 && result != kQueueEmpty) || tracer->TraceAll != 0;
  // The message reference is read only after a successful call.
  const bool block = result == 0 && ppCAPIMessage != nullptr && *ppCAPIMessage != nullptr;
  if (record) {
    RecordGuard guard(tracer);
    ProtPrint(tracer, "\nCAPI_GET_MESSAGE: 0x%04X\nApplID %u\n", result, ApplID);
    if (block) TraceMessage(tracer, *ppCAPIMessage);
  } else if (block) {
    TraceMessage(tracer, *ppCAPIMessage);
  }
  return result;
}

uint32_t CAPI_CALL CAPI_WAIT_FOR_SIGNAL(uint32_t ApplID) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result =
      Forward(tracer->Target.CAPI_WAIT_FOR_SIGNAL, kExchangeNotInstalled, ApplID);
  if (result != 0 || tracer->TraceAll != 0) {
    ProtPrint(tracer, "\nCAPI_WAIT_FOR_SIGNAL: 0x%04X\nApplID %u\n", result, ApplID);
  }
  return result;
}

uint32_t CAPI_CALL CAPI_GET_MANUFACTURER(char* szBuffer) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_GET_MANUFACTURER, kNotInstalled, szBuffer);
  ProtPrint(tracer, "\nCAPI_GET_MANUFACTURER: 0x%04X\n\"%.*s\"\n", result, kManufacturerTextMax,
            TextAt(szBuffer));
  return result;
}

uint32_t CAPI_CALL CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                    uint32_t* pManufacturerMajor, uint32_t* pManufacturerMinor) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_GET_VERSION, kNotInstalled, pCAPIMajor,
                                  pCAPIMinor, pManufacturerMajor, pManufacturerMinor);
  ProtPrint(tracer, "\nCAPI_GET_VERSION: 0x%04X\nCAPI %u.%u\nManufacturer %u.%u\n", result,
            ValueAt(pCAPIMajor), ValueAt(pCAPIMinor), ValueAt(pManufacturerMajor),
            ValueAt(pManufacturerMinor));
  return result;
}

uint32_t CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_GET_SERIAL_NUMBER, kNotInstalled, szBuffer);
  ProtPrint(tracer, "\nCAPI_GET_SERIAL_NUMBER: 0x%04X\n\"%.*s\"\n", result, kSerialNumberTextMax,
            TextAt(szBuffer));
  return result;
}

uint32_t CAPI_CALL CAPI_GET_PROFILE(void* pBuffer, uint32_t CtrlNr) {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_GET_PROFILE, kNotInstalled, pBuffer, CtrlNr);
  // ProfileText is shared by every thread: filled and printed under one hold.
  RecordGuard guard(tracer);
  HexProfile(ProfileText, pBuffer, pBuffer != nullptr ? kProfileBytes : 0);
  ProtPrint(tracer, "\nCAPI_GET_PROFILE: 0x%04X\nController %u\nProfile:\n%s\n", result, CtrlNr,
            ProfileText);
  return result;
}

uint32_t CAPI_CALL CAPI_INSTALLED() {
  CapiTracer* tracer = TracerInstance;
  const uint32_t result = Forward(tracer->Target.CAPI_INSTALLED, kNotInstalled);
  // Two records, and no other record between them.
  RecordGuard guard(tracer);
  ProtPrint(tracer, "\nCAPI_INSTALLED: ");
  ProtPrint(tracer, result == 0 ? "TRUE\n" : "FALSE\n");
  return result;
}

uint32_t CAPI_CALL CAPI_MANUFACTURER(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                     uint32_t a5) {
  return Forward(TracerInstance->Target.CAPI_MANUFACTURER, kNotInstalled, a1, a2, a3, a4, a5);
}

}  // extern "C"
