#include "tools/common/named_files.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "tools/common/utf8.h"
#endif

namespace tool {

#if defined(_WIN32)

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool RemoveFile(const std::string& path) {
  return _wremove(Wide(path).c_str()) == 0;
}

bool MoveOver(const std::string& from, const std::string& to, std::string& error) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = "cannot replace it (error " + std::to_string(GetLastError()) + ")";
  return false;
}

std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(Wide(path));
}

#else

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool RemoveFile(const std::string& path) {
  return std::remove(path.c_str()) == 0;
}

bool MoveOver(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(path);
}

#endif

}  // namespace tool
