#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/capi-options/module_file.h"

namespace capi_options {

std::string ReadModuleFile(const std::string& path, std::vector<uint8_t>& contents) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot read: ") + std::strerror(errno);
  contents.clear();
  uint8_t block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    contents.insert(contents.end(), block, block + got);
  }
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) return std::string("cannot read: ") + std::strerror(error);
  return {};
}

}  // namespace capi_options
