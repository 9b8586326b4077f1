#include <cstdio>
#include <string>
#include <vector>

#include "tools/capi-report/report_cli.h"

int main(int argc, char** argv) {
  return capi_report::RunReport(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
