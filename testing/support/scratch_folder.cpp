#include "testing/support/scratch_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <set>
#include <system_error>

namespace support {

namespace fs = std::filesystem;

namespace {

unsigned long ThisProcess() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view stem) {
  static std::set<std::string> cleared;  // the stems whose leftovers went
  static unsigned serial = 0;
  std::error_code ignored;
  const fs::path temp = fs::temp_directory_path(ignored);
  const std::string prefix = std::string(stem) + "-" + std::to_string(ThisProcess()) + "-";
  if (cleared.insert(prefix).second) {
    for (const fs::directory_entry& entry : fs::directory_iterator(temp, ignored)) {
      if (entry.path().filename().string().starts_with(prefix)) fs::remove_all(entry, ignored);
    }
  }
  do {
    path_ = temp / (prefix + std::to_string(++serial));
  } while (!fs::create_directory(path_, ignored) && !ignored);
}

std::vector<std::string> ScratchFolder::Entries() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace support
