// The file operations that the fault scenarios do to the protocol file behind the
// tracer's back, in the platform's terms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

bool FileExists(const std::string& path);
uint64_t FileSize(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
// True when this process could still open the file for appending (root, or Wine
// run by root, pass over the read-only mode).
bool AppendableAnyway(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path);
bool RemoveFolder(const std::string& path);

// Runs `body` where file permissions hold for it (POSIX as root: in a child process
// as nobody, `folder` handed over to it). False when it could not run or failed.
bool WithoutPrivilege(const std::string& folder, const std::function<bool()>& body);

// Keeps a file's content readable after its name is gone; Path() names it then
// (empty where the platform cannot).
class KeptFile {
 public:
  explicit KeptFile(const std::string& path);
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  std::string Path() const;

 private:
  int descriptor_ = -1;
};
