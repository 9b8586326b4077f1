// Every entry point calls the same-named one of the underlying library first, then
// records the call, and returns the library's result and last error unchanged. A call
// that comes before the tracer is ready is an early one (interposer/early_call.h).
// Arguments and results pass at their full width; the records and conditions see what
// CAPI defines, the low 32 bits of integers.
#include "interposer/entry_points.h"

#include <initializer_list>

#include "capi/call_records.h"
#include "interposer/early_call.h"
#include "interposer/module_entry.h"
#include "platform/platform.h"
#include "protocol/call_record.h"

namespace {

using capi::Entry;
using interposer::CapiTracer;
using protocol::LineValue;

// With TraceContext 1, the counter read right before and right after the forwarded
// call; the clock is read only for a record. With TraceContext 0 the readings are
// neither made nor read.
struct CallTiming {
  explicit CallTiming(bool on) : On(on) {}

  const bool On;
  uint64_t Start = 0;
  uint64_t End = 0;
};

// A name the library lacks is not called: the call answers CAPI's "not installed".
// The thread's last error is saved as the call left it, or as it was on entry when
// there was no call, and put back when the entry point returns: saved before the
// counter is read again.
template <Entry E, typename... Args>
capi::Result Forward(const CapiTracer& tracer, platform::LastError& lastError, CallTiming& timing,
                     Args... args) {
  const auto target = tracer.Target.*capi::EntryPoint<E>::Slot;
  if (target == nullptr) {
    lastError.Save();
    if (timing.On) timing.Start = timing.End = platform::Counter();
    return capi::EntryPoint<E>::Missing;
  }
  if (timing.On) timing.Start = platform::Counter();
  const capi::Result result = target(args...);
  lastError.Save();
  if (timing.On) timing.End = platform::Counter();
  return result;
}

template <Entry E>
constexpr const capi::CallRecordForm& kForm = capi::CallRecordOf(E);

template <Entry E>
void Record(CapiTracer& tracer, const CallTiming& timing, capi::Result result,
            std::initializer_list<LineValue> values) {
  if (!timing.On) return protocol::ProtPrint(tracer.Writer, kForm<E>, capi::CodeOf(result), values);
  const protocol::CallContext context = protocol::JustReturned(timing.Start, timing.End);
  protocol::ProtPrint(tracer.Writer, kForm<E>, capi::CodeOf(result), values, &context);
}

// CAPI_PUT_MESSAGE and CAPI_GET_MESSAGE: the call record if `record`, and the block of
// `message` if there is one, as one record, so that the block follows its call.
template <Entry E>
void WriteExchange(CapiTracer& tracer, const CallTiming& timing, bool record, capi::Result result,
                   capi::Argument applId, const void* message) {
  const bool block = message != nullptr && tracer.Traces(message);
  if (!record && !block) return;
  // The clock is read for a call record only; a block alone names its thread.
  protocol::CallContext context{};
  if (timing.On && record) {
    context = protocol::JustReturned(timing.Start, timing.End);
  } else if (timing.On) {
    context.Who = protocol::ThisThread();
  }
  protocol::ProtocolWriter::Record out(tracer.Writer);
  if (record) {
    const LineValue values[] = {LineValue::Number(capi::ValueOf(applId))};
    protocol::ComposeCallRecord(out.Text(), kForm<E>, capi::CodeOf(result), values,
                                timing.On ? &context : nullptr);
  }
  if (block) tracer.TraceMessage(out.Text(), message, timing.On ? &context.Who : nullptr);
}

// The routine results of polling leave nothing: they pass without a call.
template <Entry E>
inline void RecordExchange(CapiTracer& tracer, const CallTiming& timing, bool record,
                           capi::Result result, capi::Argument applId, const void* message) {
  if (record || message != nullptr) {
    WriteExchange<E>(tracer, timing, record, result, applId, message);
  }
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
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr)
    return interposer::EarlyCall<Entry::CAPI_REGISTER>(MessageBufferSize, maxLogicalConnection,
                                                       maxBDataBlocks, maxBDataLen, pApplID);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_REGISTER>(tracer, lastError, timing, MessageBufferSize,
                                    maxLogicalConnection, maxBDataBlocks, maxBDataLen, pApplID);
  Record<Entry::CAPI_REGISTER>(tracer, timing, result,
                               {Number(MessageBufferSize), Number(maxLogicalConnection),
                                Number(maxBDataBlocks), Number(maxBDataLen), NumberAt(pApplID)});
  return result;
}

capi::Result CAPI_CALL CAPI_RELEASE(capi::Argument ApplID) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_RELEASE>(ApplID);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result = Forward<Entry::CAPI_RELEASE>(tracer, lastError, timing, ApplID);
  Record<Entry::CAPI_RELEASE>(tracer, timing, result, {Number(ApplID)});
  tracer.Writer.WriteWaiting();  // the application is done with CAPI
  return result;
}

capi::Result CAPI_CALL CAPI_PUT_MESSAGE(capi::Argument ApplID, void* pCAPIMessage) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_PUT_MESSAGE>(ApplID, pCAPIMessage);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_PUT_MESSAGE>(tracer, lastError, timing, ApplID, pCAPIMessage);
  const uint32_t code = capi::CodeOf(result);
  const bool record = (code != 0 && code != capi::kQueueFull) || tracer.Options.TraceAll != 0;
  RecordExchange<Entry::CAPI_PUT_MESSAGE>(tracer, timing, record, result, ApplID,
                                          code == 0 ? pCAPIMessage : nullptr);
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MESSAGE(capi::Argument ApplID, void** ppCAPIMessage) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr)
    return interposer::EarlyCall<Entry::CAPI_GET_MESSAGE>(ApplID, ppCAPIMessage);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_GET_MESSAGE>(tracer, lastError, timing, ApplID, ppCAPIMessage);
  const uint32_t code = capi::CodeOf(result);
  const bool record = (code != 0 && code != capi::kQueueEmpty) || tracer.Options.TraceAll != 0;
  // The message reference is read once, only after a successful call.
  const void* const message = code == 0 && ppCAPIMessage != nullptr ? *ppCAPIMessage : nullptr;
  RecordExchange<Entry::CAPI_GET_MESSAGE>(tracer, timing, record, result, ApplID, message);
  if (message == nullptr) tracer.Writer.WriteWaiting();  // nothing came: the application waits
  return result;
}

capi::Result CAPI_CALL CAPI_WAIT_FOR_SIGNAL(capi::Argument ApplID) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_WAIT_FOR_SIGNAL>(ApplID);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_WAIT_FOR_SIGNAL>(tracer, lastError, timing, ApplID);
  if (capi::CodeOf(result) != 0 || tracer.Options.TraceAll != 0) {
    Record<Entry::CAPI_WAIT_FOR_SIGNAL>(tracer, timing, result, {Number(ApplID)});
  }
  tracer.Writer.WriteWaiting();
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MANUFACTURER(char* szBuffer) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_GET_MANUFACTURER>(szBuffer);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_GET_MANUFACTURER>(tracer, lastError, timing, szBuffer);
  Record<Entry::CAPI_GET_MANUFACTURER>(tracer, timing, result, {TextAt(szBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                        uint32_t* pManufacturerMajor,
                                        uint32_t* pManufacturerMinor) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr)
    return interposer::EarlyCall<Entry::CAPI_GET_VERSION>(pCAPIMajor, pCAPIMinor,
                                                          pManufacturerMajor, pManufacturerMinor);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result = Forward<Entry::CAPI_GET_VERSION>(
      tracer, lastError, timing, pCAPIMajor, pCAPIMinor, pManufacturerMajor, pManufacturerMinor);
  Record<Entry::CAPI_GET_VERSION>(
      tracer, timing, result,
      {VersionAt(pCAPIMajor, pCAPIMinor), VersionAt(pManufacturerMajor, pManufacturerMinor)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_GET_SERIAL_NUMBER>(szBuffer);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_GET_SERIAL_NUMBER>(tracer, lastError, timing, szBuffer);
  Record<Entry::CAPI_GET_SERIAL_NUMBER>(tracer, timing, result, {TextAt(szBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_GET_PROFILE(void* pBuffer, capi::Argument CtrlNr) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_GET_PROFILE>(pBuffer, CtrlNr);
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result =
      Forward<Entry::CAPI_GET_PROFILE>(tracer, lastError, timing, pBuffer, CtrlNr);
  // The profile bytes are shown whatever the result.
  Record<Entry::CAPI_GET_PROFILE>(tracer, timing, result,
                                  {Number(CtrlNr), LineValue::Bytes(pBuffer)});
  return result;
}

capi::Result CAPI_CALL CAPI_INSTALLED() {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_INSTALLED>();
  platform::LastError lastError;
  CapiTracer& tracer = *ready;
  CallTiming timing(tracer.Options.TraceContext != 0);
  const capi::Result result = Forward<Entry::CAPI_INSTALLED>(tracer, lastError, timing);
  Record<Entry::CAPI_INSTALLED>(tracer, timing, result, {});
  return result;
}

capi::Result CAPI_CALL CAPI_MANUFACTURER(capi::Argument a1, capi::Argument a2, capi::Argument a3,
                                         capi::Argument a4, capi::Argument a5) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<Entry::CAPI_MANUFACTURER>(a1, a2, a3, a4, a5);
  platform::LastError lastError;
  CallTiming untimed(false);  // never recorded
  return Forward<Entry::CAPI_MANUFACTURER>(*ready, lastError, untimed, a1, a2, a3, a4, a5);
}

}  // extern "C"
