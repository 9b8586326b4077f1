// POSIX form of the platform services that have a meaning natively. The library
// and heap services come from testing/fake_platform in native builds.
#include <fcntl.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

namespace {

int FileDescriptor(PlatformFile* file) {
  return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
}
PlatformFile* FromDescriptor(int fd) {
  return reinterpret_cast<PlatformFile*>(static_cast<intptr_t>(fd) + 1);
}

pthread_mutex_t* Mutex(PlatformLock* lock) {
  return reinterpret_cast<pthread_mutex_t*>(lock->Storage);
}
static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatformLock::Storage));

}  // namespace

uint32_t PlatformTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

// Natively the protocol file may be pointed elsewhere (tests, tools).
const char* PlatformProtocolPath() {
  const char* path = std::getenv("CAPI2032_PRT");
  return path != nullptr && *path != '\0' ? path : "capi2032.prt";
}

PlatformFile* PlatformOpenAppend(const char* path) {
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  return fd < 0 ? nullptr : FromDescriptor(fd);
}

bool PlatformWrite(PlatformFile* file, const char* data, std::size_t length) {
  const int fd = FileDescriptor(file);
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void PlatformClose(PlatformFile* file) {
  close(FileDescriptor(file));
}

PlatformFile* PlatformStandardOutput() {
  return FromDescriptor(STDOUT_FILENO);
}

void PlatformLockInit(PlatformLock* lock) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(Mutex(lock), &attributes);
  pthread_mutexattr_destroy(&attributes);
}
void PlatformLockDestroy(PlatformLock* lock) {
  pthread_mutex_destroy(Mutex(lock));
}
void PlatformLockEnter(PlatformLock* lock) {
  pthread_mutex_lock(Mutex(lock));
}
void PlatformLockLeave(PlatformLock* lock) {
  pthread_mutex_unlock(Mutex(lock));
}

// The kernel reads one byte of every page for us and reports a fault as EFAULT
// instead of raising it.
bool PlatformReadable(const void* address, std::size_t length) {
  if (length == 0) return true;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (start == 0 || start + length < start) return false;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t last = start + length - 1;
  char byte;
  for (uintptr_t at = start;;) {
    iovec local{&byte, 1};
    iovec remote{reinterpret_cast<void*>(at), 1};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != 1) return false;
    const uintptr_t next = (at & ~(page - 1)) + page;
    if (next == 0 || next > last) return true;
    at = next;
  }
}
