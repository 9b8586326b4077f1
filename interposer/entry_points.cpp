// Every entry point calls the same-named one of the underlying library first, then
// records the call, and returns the library's result and last error unchanged. A call
// that comes before the tracer is ready is an early one (interposer/early_call.h).
// Arguments and results pass at their full width; the records and conditions see what
// CAPI defines, the low 32 bits of integers. The exports are made from CAPI_ENTRY_POINTS,
// each of the one shape of Intercept; what an entry point records is its Recorded.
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

// A forwarded call of E, as its record sees it.
template <Entry E>
struct Call {
  static constexpr const capi::CallRecordForm& kForm = capi::CallRecordOf(E);

  // The result's 32-bit code, which the record and the conditions show.
  uint32_t Code() const { return capi::CodeOf(Result); }

  // The call record, with a value for each line of the form.
  void Record(std::initializer_list<LineValue> values) const {
    if (!Timing.On) return protocol::ProtPrint(Tracer.Writer, kForm, Code(), values);
    const protocol::CallContext context = protocol::JustReturned(Timing.Start, Timing.End);
    protocol::ProtPrint(Tracer.Writer, kForm, Code(), values, &context);
  }

  // CAPI_PUT_MESSAGE and CAPI_GET_MESSAGE: the call record if `record`, and the block of
  // `message` if there is one, as one record, so that the block follows its call. The
  // routine results of polling leave nothing: they pass without a record.
  void RecordExchange(bool record, capi::Argument applId, const void* message) const {
    if (record || message != nullptr) WriteExchange(record, applId, message);
  }

  void WriteExchange(bool record, capi::Argument applId, const void* message) const {
    const bool block = message != nullptr && Tracer.Traces(message);
    if (!record && !block) return;
    // The clock is read for a call record only; a block alone names its thread.
    protocol::CallContext context{};
    if (Timing.On && record) {
      context = protocol::JustReturned(Timing.Start, Timing.End);
    } else if (Timing.On) {
      context.Who = protocol::ThisThread();
    }
    protocol::ProtocolWriter::Record out(Tracer.Writer);
    if (record) {
      const LineValue values[] = {LineValue::Number(capi::ValueOf(applId))};
      protocol::ComposeCallRecord(out.Text(), kForm, Code(), values,
                                  Timing.On ? &context : nullptr);
    }
    if (block) Tracer.TraceMessage(out.Text(), message, Timing.On ? &context.Who : nullptr);
  }

  CapiTracer& Tracer;
  const CallTiming& Timing;
  const capi::Result Result;
};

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

// What each recorded entry point records after the forwarded call, given its arguments.

void Recorded(const Call<Entry::CAPI_REGISTER>& call, capi::Argument MessageBufferSize,
              capi::Argument maxLogicalConnection, capi::Argument maxBDataBlocks,
              capi::Argument maxBDataLen, const uint32_t* pApplID) {
  call.Record({Number(MessageBufferSize), Number(maxLogicalConnection), Number(maxBDataBlocks),
               Number(maxBDataLen), NumberAt(pApplID)});
}

void Recorded(const Call<Entry::CAPI_RELEASE>& call, capi::Argument ApplID) {
  call.Record({Number(ApplID)});
  call.Tracer.Writer.WriteWaiting();  // the application is done with CAPI
}

void Recorded(const Call<Entry::CAPI_PUT_MESSAGE>& call, capi::Argument ApplID,
              const void* pCAPIMessage) {
  const uint32_t code = call.Code();
  const bool record = (code != 0 && code != capi::kQueueFull) || call.Tracer.Options.TraceAll != 0;
  call.RecordExchange(record, ApplID, code == 0 ? pCAPIMessage : nullptr);
}

void Recorded(const Call<Entry::CAPI_GET_MESSAGE>& call, capi::Argument ApplID,
              void* const* ppCAPIMessage) {
  const uint32_t code = call.Code();
  const bool record = (code != 0 && code != capi::kQueueEmpty) || call.Tracer.Options.TraceAll != 0;
  // The message reference is read once, only after a successful call.
  const void* const message = code == 0 && ppCAPIMessage != nullptr ? *ppCAPIMessage : nullptr;
  call.RecordExchange(record, ApplID, message);
  if (message == nullptr) call.Tracer.Writer.WriteWaiting();  // nothing came: the application waits
}

void Recorded(const Call<Entry::CAPI_WAIT_FOR_SIGNAL>& call, capi::Argument ApplID) {
  if (call.Code() != 0 || call.Tracer.Options.TraceAll != 0) call.Record({Number(ApplID)});
  call.Tracer.Writer.WriteWaiting();
}

void Recorded(const Call<Entry::CAPI_GET_MANUFACTURER>& call, const char* szBuffer) {
  call.Record({TextAt(szBuffer)});
}

void Recorded(const Call<Entry::CAPI_GET_VERSION>& call, const uint32_t* pCAPIMajor,
              const uint32_t* pCAPIMinor, const uint32_t* pManufacturerMajor,
              const uint32_t* pManufacturerMinor) {
  call.Record(
      {VersionAt(pCAPIMajor, pCAPIMinor), VersionAt(pManufacturerMajor, pManufacturerMinor)});
}

void Recorded(const Call<Entry::CAPI_GET_SERIAL_NUMBER>& call, const char* szBuffer) {
  call.Record({TextAt(szBuffer)});
}

// The profile bytes are shown whatever the result.
void Recorded(const Call<Entry::CAPI_GET_PROFILE>& call, const void* pBuffer,
              capi::Argument CtrlNr) {
  call.Record({Number(CtrlNr), LineValue::Bytes(pBuffer)});
}

void Recorded(const Call<Entry::CAPI_INSTALLED>& call) {
  call.Record({});
}

// The one shape of every entry point: an early call while the tracer is not ready, else
// the forwarded call, then its record. An entry point without a call record
// (CAPI_MANUFACTURER) is never timed.
template <Entry E, typename... Args>
inline capi::Result Intercept(Args... args) {
  CapiTracer* const ready = interposer::ReadyTracer();
  if (ready == nullptr) return interposer::EarlyCall<E>(args...);
  constexpr bool kRecorded = capi::IsRecorded(E);
  platform::LastError lastError;
  CallTiming timing(kRecorded && ready->Options.TraceContext != 0);
  const capi::Result result = Forward<E>(*ready, lastError, timing, args...);
  if constexpr (kRecorded) Recorded(Call<E>{*ready, timing, result}, args...);
  return result;
}

}  // namespace

extern "C" {

#define CAPI_EXPORT(ordinal, name, missing, parameters, arguments) \
  capi::Result CAPI_CALL name parameters {                         \
    return Intercept<Entry::name> arguments;                       \
  }
CAPI_ENTRY_POINTS(CAPI_EXPORT)
#undef CAPI_EXPORT

}  // extern "C"
