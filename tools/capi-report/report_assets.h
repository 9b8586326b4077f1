// The page's style sheet and script, compiled in from report.css and report.js.
#pragma once

namespace capi_report {

extern const char kReportCss[];
extern const char kReportJs[];

}  // namespace capi_report
