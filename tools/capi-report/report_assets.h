// The page's skeleton, style sheet and script, compiled in from report.html,
// report.css and report.js (headed by the constants of page_layout.txt).
#pragma once

namespace capi_report {

// The page with {{name}} where the writer puts its parts.
extern const char kReportHtml[];
extern const char kReportCss[];
extern const char kReportJs[];

}  // namespace capi_report
