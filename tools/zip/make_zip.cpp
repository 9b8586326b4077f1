// The build's program that packs the release (scripts/build): files and folders of FOLDER
// into a zip, under their names relative to it, each with its time of last change.
//   make-zip OUT.zip FOLDER NAME...
// A NAME that is a folder goes in whole, its files in the order of their names. The zip is
// written beside OUT.zip and moved there when it is whole.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using capi_zip::ZipWriter;

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  bool Write(std::string_view bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

 private:
  std::FILE* file_;
};

// The entries' names (with '/' between folders, as zip names them) under FOLDER.
bool Collect(const fs::path& folder, const std::string& name, std::vector<std::string>& names) {
  std::error_code error;
  const fs::path path = folder / name;
  if (fs::is_regular_file(path, error)) {
    names.push_back(name);
    return true;
  }
  if (!fs::is_directory(path, error)) {
    std::fprintf(stderr, "make-zip: %s: no such file or folder\n", path.c_str());
    return false;
  }
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error)) {
    if (entry.is_regular_file()) found.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return !error;
}

CivilTime ChangedAt(const struct stat& facts) {
  struct tm local {};
  localtime_r(&facts.st_mtime, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool AddFile(ZipWriter& zip, const fs::path& path, const std::string& name) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  struct stat facts {};
  if (in == nullptr || fstat(fileno(in), &facts) != 0) {
    std::fprintf(stderr, "make-zip: %s: %s\n", path.c_str(), std::strerror(errno));
    if (in != nullptr) std::fclose(in);
    return false;
  }
  bool added = zip.Begin(name, ChangedAt(facts),
                         static_cast<uint64_t>(facts.st_size) >= ZipWriter::kLargeFrom);
  char block[1 << 16];
  for (std::size_t got; added && (got = std::fread(block, 1, sizeof block, in)) > 0;) {
    added = zip.Add(std::string_view(block, got));
  }
  added = added && !std::ferror(in) && zip.End();
  std::fclose(in);
  return added;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make-zip OUT.zip FOLDER NAME...\n");
    return 2;
  }
  const std::string out = argv[1];
  const fs::path folder = argv[2];
  std::vector<std::string> names;
  for (int i = 3; i < argc; ++i) {
    if (!Collect(folder, argv[i], names)) return 1;
  }
  const std::string partial = out + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make-zip: %s: %s\n", partial.c_str(), std::strerror(errno));
    return 1;
  }
  FileSink sink(file);
  ZipWriter zip(sink);
  bool written = true;
  for (const std::string& name : names) written = written && AddFile(zip, folder / name, name);
  written = written && zip.Finish();
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(partial.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "make-zip: %s: not written\n", out.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
