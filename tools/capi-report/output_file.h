// A file written in full beside its place and then moved there: a write that
// fails leaves what was there before.
#pragma once

#include <cstdio>
#include <string>

namespace capi_report {

class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)), partial_(path_ + ".part") {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Null when the file cannot be made; `error` says why.
  std::FILE* Open(std::string& error);
  // Closes the file and moves it into its place; false with `error` when that fails.
  bool Commit(std::string& error);
  // Closes and removes what was written.
  void Abandon();

 private:
  std::string path_;
  std::string partial_;
  std::FILE* file_ = nullptr;
};

// Whether the two names lead to one file that exists.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace capi_report
