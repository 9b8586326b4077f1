#include "tools/capi-report/json/scratch_file.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace capi_report {

std::FILE* OpenScratchFile() {
#if defined(_WIN32)
  // tmpfile() of the C runtime wants the drive's root folder, which a user may
  // not write; the user's own temporary folder does.
  char folder[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "cr", 0, path) == 0) {
    return nullptr;
  }
  return std::fopen(path, "w+bD");  // D: deleted when closed
#else
  return std::tmpfile();
#endif
}

}  // namespace capi_report
