// Every entry point calls the same-named one of the underlying library first, then
// records the call, and returns the library's result and last error unchanged.
// Arguments and results pass at their full width; the records and conditions see what
// CAPI defines, the low 32 bits of integers.
#include "interposer/entry_points.h"

#include <initializer_list>

#include "capi/call_records.h"
#include "interposer/module_entry.h"
#include "platform/platform.h"
#include "protocol/call_record.h"

namespace {

using capi::Entry;
using interposer::CapiTracer;
using protocol::LineValue;

// A name the library lacks is not called: the call answers CAPI's "not installed".
// The thread's last error is saved as the call left it, or as it was on entry when
// there was no call, and put back when the entry point returns.
template <Entry E, typename... Args>
capi::Result Forward(const CapiTracer& tracer, platform::LastError& lastError, Args... args) {
  const auto target = tracer.Target.*capi::EntryPoint<E>::Slot;
  if (target == nullptr) {
    lastError.Save();
    return capi::EntryPoint<E>::Missing;
  }
  const capi::Result result = target(args...);
  lastError.Save();
  return result;
}

template <Entry E>
constexpr const capi::CallRecordForm& kForm = capi::CallRecordOf(E);

template <Entry E>
void Record(CapiTracer& tracer, capi::Result result, std::initializer_list<LineValue> values) {
  protocol::ProtPrint(tracer.Writer, kForm<E>, capi::CodeOf(result), values);
}

// CAPI_PUT_MESSAGE and CAPI_GET_MESSAGE: the call record if `record`, and the block of
// `message` if there is one, as one record, so that the block follows its call.
template <Entry E>
void WriteExchange(CapiTracer& tracer, bool record, capi::Result result, capi::Argument applId,
                   const void* message) {
  const bool block = message != nullptr && tracer.Traces(message);
  if (!record && !block) return;
  protocol::ProtocolWriter::Record out(tracer.Writer);
  if (record) {
    const LineValue values[] = {LineValue::Number(capi::ValueOf(applId))};
    protocol::ComposeCallRecord(out.Text(), kForm<E>, capi::CodeOf(result), values);
  }
  if (block) tracer.TraceMessage(out.Text(), message);
}

// The routine results of polling leave nothing: they pass without a call.
template <Entry E>
inline void RecordExchange(CapiTracer& tracer, bool record, capi::Result result,
                           capi::Argument applId, const void* message) {
  if (record || message != nullptr) WriteExchange<E>(tracer, record, result, applId, message);
}

LineValue Number(capi::Argument argument) {
  return LineValue::Number(capi::ValueOf(argument));
}
// What the record shows for a reference that is null.
LineValue NumberAt(const uint32_t* reference) {
  return LineValue::Number(reference != nullptr ? *reference : 0);
}
LineValue VersionAt(const uint32_t* major, const uint32_t* minor) {
  return LineValue::Version(major != nullptr ? *major : 0, minor != nullptr ? *minor : 0);
}
LineValue TextAt(const char* reference) {
  return LineValue::Text(reference != nullptr ? reference : "");
}

}  // namespace

extern "C" {

capi::Result CAPI_CALL CAPI_REGISTER(capi::Argument MessageBufferSize,
                                     capi::Argument maxLogicalConnection,
                                     capi::Argument maxBDataBlocks, capi::Argument maxBDataLen,
                                     uint32_t* pApplID) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result =
      Forward<Entry::CAPI_REGISTER>(tracer, lastError, MessageBufferSize, maxLogicalConnection,
                                    maxBDataBlocks, maxBDataLen, pApplID);
  Record<Entry::CAPI_REGISTER>(tracer, result,
                               {Number(MessageBufferSize), Number(maxLogicalConnection),
                                Number(maxBDataBlocks), Number(maxBDataLen), NumberAt(pApplID)});
  return result;
}

capi::Result CAPI_CALL CAPI_RELEASE(capi::Argument ApplID) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_RELEASE>(tracer, lastError, ApplID);
  Record<Entry::CAPI_RELEASE>(tracer, result, {Number(ApplID)});
  tracer.Writer.WriteWaiting();  // the application is done with CAPI
  return result;
}

capi::Result CAPI_CALL CAPI_PUT_MESSAGE(capi::Argument ApplID, void* pCAPIMessage) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result =
      Forward<Entry::CAPI_PUT_MESSAGE>(tracer, lastError, ApplID, pCAPIMessage);
  const uint32_t code = capi::CodeOf(result);
  const bool record = (code != 0 && code != capi::kQueueFull) || tracer.Options.TraceAll != 0;
  RecordExchange<Entry::CAPI_PUT_MESSAGE>(tracer, record, result, ApplID,
                                          code == 0 ? pCAPIMessage : nullptr);
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MESSAGE(capi::Argument ApplID, void** ppCAPIMessage) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result =
      Forward<Entry::CAPI_GET_MESSAGE>(tracer, lastError, ApplID, ppCAPIMessage);
  const uint32_t code = capi::CodeOf(result);
  const bool record = (code != 0 && code != capi::kQueueEmpty) || tracer.Options.TraceAll != 0;
  // The message reference is read once, only after a successful call.
  const void* const message = code == 0 && ppCAPIMessage != nullptr ? *ppCAPIMessage : nullptr;
  RecordExchange<Entry::CAPI_GET_MESSAGE>(tracer, record, result, ApplID, message);
  if (message == nullptr) tracer.Writer.WriteWaiting();  // nothing came: the application waits
  return result;
}

capi::Result CAPI_CALL CAPI_WAIT_FOR_SIGNAL(capi::Argument ApplID) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_WAIT_FOR_SIGNAL>(tracer, lastError, ApplID);
  if (capi::CodeOf(result) != 0 || tracer.Options.TraceAll != 0) {
    Record<Entry::CAPI_WAIT_FOR_SIGNAL>(tracer, result, {Number(ApplID)});
  }
  tracer.Writer.WriteWaiting();
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MANUFACTURER(char* szBuffer) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_MANUFACTURER>(tracer, lastError, szBuffer);
  Record<Entry::CAPI_GET_MANUFACTURER>(tracer, result, {TextAt(szBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                        uint32_t* pManufacturerMajor,
                                        uint32_t* pManufacturerMinor) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_VERSION>(
      tracer, lastError, pCAPIMajor, pCAPIMinor, pManufacturerMajor, pManufacturerMinor);
  Record<Entry::CAPI_GET_VERSION>(
      tracer, result,
      {VersionAt(pCAPIMajor, pCAPIMinor), VersionAt(pManufacturerMajor, pManufacturerMinor)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_SERIAL_NUMBER>(tracer, lastError, szBuffer);
  Record<Entry::CAPI_GET_SERIAL_NUMBER>(tracer, result, {TextAt(szBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_PROFILE(void* pBuffer, capi::Argument CtrlNr) {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_PROFILE>(tracer, lastError, pBuffer, CtrlNr);
  // The profile bytes are shown whatever the result.
  Record<Entry::CAPI_GET_PROFILE>(tracer, result, {Number(CtrlNr), LineValue::Bytes(pBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_INSTALLED() {
  platform::LastError lastError;
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_INSTALLED>(tracer, lastError);
  Record<Entry::CAPI_INSTALLED>(tracer, result, {});
  return result;
}

capi::Result CAPI_CALL CAPI_MANUFACTURER(capi::Argument a1, capi::Argument a2, capi::Argument a3,
                                         capi::Argument a4, capi::Argument a5) {
  platform::LastError lastError;
  return Forward<Entry::CAPI_MANUFACTURER>(*interposer::TracerInstance, lastError, a1, a2, a3, a4,
                                           a5);
}

}  // extern "C"
