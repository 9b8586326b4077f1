#include "tools/capi-report/json/scratch_file.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace capi_report {

std::FILE* OpenScratchFile() {
#if defined(_WIN32)
  // tmpfile() of the C runtime wants the drive's root folder, which a user may
  // not write; the user's own temporary folder does.
  // By the wide calls: the user's folder may be named outside the ANSI code page.
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"cr", 0, path) == 0) {
    return nullptr;
  }
  return _wfopen(path, L"w+bD");  // D: deleted when closed
#else
  return std::tmpfile();
#endif
}

}  // namespace capi_report
