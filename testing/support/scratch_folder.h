// A folder of its own for one test: new and empty, removed with what it holds when the
// object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace support {

class ScratchFolder {
 public:
  // STEM-PID-N in the system's temporary folder. What a program of the same process id
  // left under STEM goes first (Wine gives small ids again, and a program that crashed
  // removes nothing); a name still taken is passed over.
  explicit ScratchFolder(std::string_view stem);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A file in it, as the system writes paths.
  std::string File(std::string_view name) const { return (path_ / name).string(); }
  // The names of everything in it, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace support
