// The report page: one HTML file with its style, script and data inline.
#pragma once

#include <string_view>

#include "tools/capi-report/protocol_model.h"
#include "tools/capi-report/report_model.h"
#include "tools/capi-report/text_sink.h"

namespace capi_report {

// `source` names the protocol file in the page's title.
void WriteHtmlReport(const Protocol& protocol, const ReportModel& model, std::string_view source,
                     TextSink& out);

}  // namespace capi_report
