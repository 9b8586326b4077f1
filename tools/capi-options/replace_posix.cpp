#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/capi-options/module_file.h"

namespace capi_options {

namespace {

std::string Failure(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// 0, or the error that stopped the writing.
int WriteAll(int fd, std::span<const uint8_t> contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

}  // namespace

std::string ReplaceModuleFile(const std::string& path, std::span<const uint8_t> contents) {
  // A link stays a link: the file it names is the one replaced.
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return Failure("cannot write", errno);
  struct stat original;
  if (stat(resolved, &original) != 0) return Failure("cannot write", errno);
  // Renaming needs only the folder's permission; a file its owner made read-only stays so.
  if (access(resolved, W_OK) != 0) return Failure("cannot write", errno);

  std::string temporary = std::string(resolved) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Failure("cannot write a temporary file beside it", errno);
  int error = 0;
  if (fchmod(fd, original.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = WriteAll(fd, contents);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), resolved) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return Failure("cannot write", error);
  }
  return {};
}

}  // namespace capi_options
