#include "tools/capi-report/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/common/named_files.h"

namespace capi_report {

OutputFile::~OutputFile() {
  Abandon();
}

std::FILE* OutputFile::Open(std::string& error) {
  file_ = tool::OpenFile(partial_, "wb");
  if (file_ == nullptr) error = std::strerror(errno);
  return file_;
}

bool OutputFile::Commit(std::string& error) {
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    error = std::strerror(errno);
    tool::RemoveFile(partial_);
    return false;
  }
  if (!tool::MoveOver(partial_, path_, error)) {
    tool::RemoveFile(partial_);
    return false;
  }
  return true;
}

void OutputFile::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  tool::RemoveFile(partial_);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(tool::PathOf(a), tool::PathOf(b), error) && !error;
}

}  // namespace capi_report
