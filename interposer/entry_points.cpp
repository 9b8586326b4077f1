// Every entry point calls the same-named one of the underlying library first, then
// records the call, and returns the library's result unchanged. Arguments and results
// pass at their full width; the records and conditions see what CAPI defines, the low
// 32 bits of integers.
#include "interposer/entry_points.h"

#include <initializer_list>

#include "capi/call_records.h"
#include "interposer/module_entry.h"
#include "protocol/call_record.h"

namespace {

using capi::Entry;
using interposer::CapiTracer;
using protocol::LineValue;

// A name the library lacks is not called: the call answers CAPI's "not installed".
template <Entry E, typename... Args>
capi::Result Forward(const CapiTracer& tracer, Args... args) {
  const auto target = tracer.Target.*capi::EntryPoint<E>::Slot;
  return target != nullptr ? target(args...) : capi::EntryPoint<E>::Missing;
}

template <Entry E>
void Record(CapiTracer& tracer, capi::Result result, std::initializer_list<LineValue> values) {
  static constexpr const capi::CallRecordForm& kForm = capi::CallRecordOf(E);
  protocol::ProtPrint(tracer.Writer, kForm, capi::CodeOf(result), values);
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
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_REGISTER>(
      tracer, MessageBufferSize, maxLogicalConnection, maxBDataBlocks, maxBDataLen, pApplID);
  Record<Entry::CAPI_REGISTER>(tracer, result,
                               {Number(MessageBufferSize), Number(maxLogicalConnection),
                                Number(maxBDataBlocks), Number(maxBDataLen), NumberAt(pApplID)});
  return result;
}

capi::Result CAPI_CALL CAPI_RELEASE(capi::Argument ApplID) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_RELEASE>(tracer, ApplID);
  Record<Entry::CAPI_RELEASE>(tracer, result, {Number(ApplID)});
  return result;
}

capi::Result CAPI_CALL CAPI_PUT_MESSAGE(capi::Argument ApplID, void* pCAPIMessage) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_PUT_MESSAGE>(tracer, ApplID, pCAPIMessage);
  const uint32_t code = capi::CodeOf(result);
  const bool record = (code != 0 && code != capi::kQueueFull) || tracer.Options.TraceAll != 0;
  const bool block = code == 0 && pCAPIMessage != nullptr;
  if (record) {
    // One hold, so that the message block follows its own call record.
    protocol::ProtocolWriter::Hold hold(tracer.Writer);
    Record<Entry::CAPI_PUT_MESSAGE>(tracer, result, {Number(ApplID)});
    if (block) tracer.TraceMessage(pCAPIMessage);
  } else if (block) {
    tracer.TraceMessage(pCAPIMessage);  // takes the lock only to write the block
  }
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MESSAGE(capi::Argument ApplID, void** ppCAPIMessage) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_MESSAGE>(tracer, ApplID, ppCAPIMessage);
  const uint32_t code = capi::CodeOf(result);
  const bool record = (code != 0 && code != capi::kQueueEmpty) || tracer.Options.TraceAll != 0;
  // The message reference is read only after a successful call.
  const bool block = code == 0 && ppCAPIMessage != nullptr && *ppCAPIMessage != nullptr;
  if (record) {
    protocol::ProtocolWriter::Hold hold(tracer.Writer);
    Record<Entry::CAPI_GET_MESSAGE>(tracer, result, {Number(ApplID)});
    if (block) tracer.TraceMessage(*ppCAPIMessage);
  } else if (block) {
    tracer.TraceMessage(*ppCAPIMessage);
  }
  return result;
}

capi::Result CAPI_CALL CAPI_WAIT_FOR_SIGNAL(capi::Argument ApplID) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_WAIT_FOR_SIGNAL>(tracer, ApplID);
  if (capi::CodeOf(result) != 0 || tracer.Options.TraceAll != 0) {
    Record<Entry::CAPI_WAIT_FOR_SIGNAL>(tracer, result, {Number(ApplID)});
  }
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MANUFACTURER(char* szBuffer) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_MANUFACTURER>(tracer, szBuffer);
  Record<Entry::CAPI_GET_MANUFACTURER>(tracer, result, {TextAt(szBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                        uint32_t* pManufacturerMajor,
                                        uint32_t* pManufacturerMinor) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_VERSION>(
      tracer, pCAPIMajor, pCAPIMinor, pManufacturerMajor, pManufacturerMinor);
  Record<Entry::CAPI_GET_VERSION>(
      tracer, result,
      {VersionAt(pCAPIMajor, pCAPIMinor), VersionAt(pManufacturerMajor, pManufacturerMinor)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_SERIAL_NUMBER>(tracer, szBuffer);
  Record<Entry::CAPI_GET_SERIAL_NUMBER>(tracer, result, {TextAt(szBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_PROFILE(void* pBuffer, capi::Argument CtrlNr) {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_GET_PROFILE>(tracer, pBuffer, CtrlNr);
  // The profile bytes are shown whatever the result.
  Record<Entry::CAPI_GET_PROFILE>(tracer, result, {Number(CtrlNr), LineValue::Bytes(pBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_INSTALLED() {
  CapiTracer& tracer = *interposer::TracerInstance;
  const capi::Result result = Forward<Entry::CAPI_INSTALLED>(tracer);
  Record<Entry::CAPI_INSTALLED>(tracer, result, {});
  return result;
}

capi::Result CAPI_CALL CAPI_MANUFACTURER(capi::Argument a1, capi::Argument a2, capi::Argument a3,
                                         capi::Argument a4, capi::Argument a5) {
  return Forward<Entry::CAPI_MANUFACTURER>(*interposer::TracerInstance, a1, a2, a3, a4, a5);
}

}  // extern "C"
