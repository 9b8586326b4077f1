#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/stress/fault_files.h"

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

uint64_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  return chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
}

bool AppendableAnyway(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

bool RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0;
}

bool RemoveFolder(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

bool WithoutPrivilege(const std::string& folder, const std::function<bool()>& body) {
  if (geteuid() != 0) return body();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const bool dropped = chown(folder.c_str(), kNobody, kNobody) == 0 && setgid(kNobody) == 0 &&
                         setuid(kNobody) == 0;
    const bool passed = dropped && body();
    std::fflush(stdout);
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

KeptFile::KeptFile(const std::string& path) : descriptor_(open(path.c_str(), O_RDONLY)) {}

KeptFile::~KeptFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::string KeptFile::Path() const {
  return descriptor_ < 0 ? "" : "/proc/self/fd/" + std::to_string(descriptor_);
}
