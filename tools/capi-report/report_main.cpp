#include <cstdio>
#include <string>
#include <vector>

#include "tools/capi-report/report_cli.h"
#include "tools/common/tool_main.h"

int ToolMain(const std::vector<std::string>& arguments) {
  return capi_report::RunReport(arguments, stdout, stderr);
}
