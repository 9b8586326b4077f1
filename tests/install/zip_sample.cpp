// Writes a zip with capi-install's writer, for zip_format.py to read with Python's zipfile:
//   zip_sample OUT.zip [--large] NAME FILE...
// --large gives every entry Zip64's sizes, as an entry of 4 GiB gets them.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/zip/zip_writer.h"

using namespace capi_zip;

namespace {

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::ofstream& out) : out_(out) {}
  bool Write(std::string_view bytes) override {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out_);
  }

 private:
  std::ofstream& out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zip_sample OUT.zip [--large] NAME FILE...\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  FileSink sink(out);
  ZipWriter zip(sink);
  int at = 2;
  const bool large = at < argc && std::string(argv[at]) == "--large";
  at += large;
  for (; at + 1 < argc; at += 2) {
    std::ifstream in(argv[at + 1], std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    // In two pieces, as collect adds what it reads.
    const std::string bytes = contents.str();
    if (!zip.Begin(argv[at], CivilTime{2026, 12, 24, 3, 8, 32}, large) ||
        !zip.Add(std::string_view(bytes).substr(0, bytes.size() / 2)) ||
        !zip.Add(std::string_view(bytes).substr(bytes.size() / 2)) || !zip.End()) {
      return 1;
    }
  }
  return zip.Finish() ? 0 : 1;
}
