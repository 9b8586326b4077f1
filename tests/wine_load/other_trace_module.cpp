// With standin.cpp, a library in the original's place that carries the trace module's
// first option record in its writable data, as a trace module of another build or of an
// earlier release does; its name does not give it away.
#include "capi/options.h"

[[gnu::used]] std::array<char, capi::kOptions[capi::kTraceAll].RecordSize()> OtherTraceAll =
    capi::ShippedRecord<capi::kTraceAll>();
