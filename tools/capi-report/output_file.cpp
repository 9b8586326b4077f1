#include "tools/capi-report/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace capi_report {

OutputFile::~OutputFile() {
  Abandon();
}

std::FILE* OutputFile::Open(std::string& error) {
  file_ = std::fopen(partial_.c_str(), "wb");
  if (file_ == nullptr) error = std::strerror(errno);
  return file_;
}

bool OutputFile::Commit(std::string& error) {
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    error = std::strerror(errno);
    std::remove(partial_.c_str());
    return false;
  }
#if defined(_WIN32)
  if (!MoveFileExA(partial_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = "cannot replace it (error " + std::to_string(GetLastError()) + ")";
    std::remove(partial_.c_str());
    return false;
  }
#else
  if (std::rename(partial_.c_str(), path_.c_str()) != 0) {
    error = std::strerror(errno);
    std::remove(partial_.c_str());
    return false;
  }
#endif
  return true;
}

void OutputFile::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(partial_.c_str());
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace capi_report
