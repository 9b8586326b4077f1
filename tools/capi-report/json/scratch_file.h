// A file for text that is written now and read back once at the end, deleted
// when it is closed.
#pragma once

#include <cstdio>

namespace capi_report {

// Null when no such file can be made.
std::FILE* OpenScratchFile();

}  // namespace capi_report
