// The page's skeleton, style sheet and script, compiled in from report.html,
// report.css and the script's parts (headed by the constants of page_layout.txt).
#pragma once

#include <string>

namespace capi_report {

// The page with {{name}} where the writer puts its parts.
const std::string& ReportHtml();
const std::string& ReportCss();
const std::string& ReportJs();

}  // namespace capi_report
