// The command line of capi-report, apart from main so that tests can run it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace capi_report {

// Exit status: 0 done, 1 the output could not be written, 2 bad usage or bad input
// (one line on `err` names the problem). Progress goes to `err` when it is a terminal.
int RunReport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace capi_report
