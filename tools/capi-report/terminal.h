// Whether a stream is an interactive terminal, on POSIX and on Windows.
#pragma once

#include <cstdio>

namespace capi_report {

bool IsTerminal(std::FILE* stream);

}  // namespace capi_report
