// The parsed protocol as JSON: {"records": [...], "unparsed": [...]}.
#pragma once

#include "tools/capi-report/protocol_model.h"
#include "tools/capi-report/text_sink.h"

namespace capi_report {

void WriteProtocolJson(const Protocol& protocol, TextSink& out);

}  // namespace capi_report
