// POSIX form of the platform services. Natively the library and heap services come
// from testing/fake_platform.
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

#include "platform/platform.h"

namespace platform {

namespace {

int FileDescriptor(File* file) {
  return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
}
File* FromDescriptor(int fd) {
  return reinterpret_cast<File*>(static_cast<intptr_t>(fd) + 1);
}

}  // namespace

uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

// Nanoseconds.
uint64_t Counter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// A counter that reads lower after the call than before it (it never should) gives 0.
uint64_t Microseconds(uint64_t from, uint64_t to) {
  return to > from ? (to - from) / 1000u : 0;
}

namespace {

// Reading the clock costs as much as reading the counter: each thread keeps a reading
// of both, made again once a second (so that a change of the clock shows within one),
// and tells the time from the counter. localtime_r takes the time zone's lock: each
// thread also keeps the local time of the second it last asked for.
constexpr uint64_t kClockBaseNs = 1000000000u;
thread_local bool haveBase = false;
thread_local uint64_t baseCounter = 0;  // ns
thread_local int64_t baseClockUs = 0;   // since the epoch
thread_local time_t lastSecond = -1;
thread_local tm lastLocal{};

}  // namespace

LocalTime LocalTimeOf(uint64_t reading, uint64_t now) {
  if (!haveBase || now - baseCounter >= kClockBaseNs) {
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    baseClockUs = static_cast<int64_t>(clock.tv_sec) * 1000000 + clock.tv_nsec / 1000;
    // The counter read after the clock, not `now` from before it: a time told from the base
    // may be behind the clock by the moment between the two readings, never ahead of it.
    baseCounter = Counter();
    haveBase = true;
  }
  // A reading before the base (the call began before the clock was read) is before it.
  const uint64_t at =
      static_cast<uint64_t>(baseClockUs + static_cast<int64_t>(reading - baseCounter) / 1000);
  const time_t seconds = static_cast<time_t>(at / 1000000u);
  if (seconds != lastSecond) {
    localtime_r(&seconds, &lastLocal);
    lastSecond = seconds;
  }
  const tm& local = lastLocal;
  return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
          static_cast<uint8_t>(local.tm_mday),         static_cast<uint8_t>(local.tm_hour),
          static_cast<uint8_t>(local.tm_min),          static_cast<uint8_t>(local.tm_sec),
          static_cast<uint16_t>(at % 1000000u / 1000u)};
}

// Natively the protocol file may be pointed elsewhere (tests, tools).
const char* ProtocolPath() {
  const char* path = std::getenv("CAPI2032_PRT");
  return path != nullptr && *path != '\0' ? path : "capi2032.prt";
}

// The protocol's path with ".1" before its extension.
const char* RotatedProtocolPath() {
  static char rotated[4096];
  const std::string_view path = ProtocolPath();
  const std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    dot = path.size();
  }
  if (path.size() + 3 > sizeof rotated) return "";
  std::memcpy(rotated, path.data(), dot);
  std::memcpy(rotated + dot, ".1", 2);
  std::memcpy(rotated + dot + 2, path.data() + dot, path.size() - dot);
  rotated[path.size() + 2] = '\0';
  return rotated;
}

// A symbolic link at the path is refused, not followed. Renaming needs no right of the
// file's own here.
File* OpenAppend(const char* path, bool /*renamable*/) {
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  return fd < 0 ? nullptr : FromDescriptor(fd);
}

bool Write(File* file, const char* data, std::size_t length) {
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

bool IsFileAt(File* file, const char* path) {
  struct stat open {
  }, named{};
  return fstat(FileDescriptor(file), &open) == 0 && lstat(path, &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Processes that rename the same file take turns by its lock, so that only the first
// renames it and the others find it gone from the path.
bool RenameOpen(File* file, const char* path, const char* to) {
  const int fd = FileDescriptor(file);
  if (flock(fd, LOCK_EX) != 0) return false;
  const bool renamed = IsFileAt(file, path) && rename(path, to) == 0;
  flock(fd, LOCK_UN);
  return renamed;
}

uint64_t SizeOf(File* file) {
  struct stat facts {};
  return fstat(FileDescriptor(file), &facts) == 0 ? static_cast<uint64_t>(facts.st_size) : 0;
}

void Close(File* file) {
  close(FileDescriptor(file));
}

File* StandardOutput() {
  return FromDescriptor(STDOUT_FILENO);
}

Lock::Lock(uint32_t boundMs) : boundMs_(boundMs) {}
Lock::~Lock() = default;

bool Lock::Sleep(uint32_t seen, uint32_t milliseconds) {
  const timespec most{static_cast<time_t>(milliseconds / 1000),
                      static_cast<long>(milliseconds % 1000) * 1000000};
  static_assert(sizeof wakes_ == sizeof(uint32_t));
  const long slept = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakes_), FUTEX_WAIT_PRIVATE,
                             seen, &most, nullptr, 0);
  return slept == 0 || errno != ETIMEDOUT;
}

void Lock::Wake() {
  wakes_.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakes_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

namespace {

// getpid() and gettid() are system calls: both are asked once, and again in the
// child of a fork (whose one thread is the one that forked).
thread_local uint32_t threadId = 0;

pid_t SelfPid() {
  static pid_t pid = [] {
    pthread_atfork(nullptr, nullptr, [] {
      pid = getpid();
      threadId = 0;
    });
    return getpid();
  }();
  return pid;
}

}  // namespace

uint32_t ProcessId() {
  return static_cast<uint32_t>(SelfPid());
}

uint32_t ThreadId() {
  SelfPid();
  if (threadId == 0) threadId = static_cast<uint32_t>(gettid());
  return threadId;
}

bool Lock::ThreadEnded(uint32_t thread) {
  return syscall(SYS_tgkill, SelfPid(), static_cast<pid_t>(thread), 0) != 0 && errno == ESRCH;
}

// The kernel reads one byte of every page for us, in one call for up to 64 pages,
// and reports a fault as a short read instead of raising it.
bool Readable(const void* address, std::size_t length) {
  if (length == 0) return true;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (start == 0 || start + length < start) return false;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t last = start + length - 1;
  constexpr std::size_t kBatch = 64;
  char sink[kBatch];
  iovec remote[kBatch];
  uintptr_t at = start;
  for (bool done = false; !done;) {
    std::size_t n = 0;
    while (!done && n < kBatch) {
      remote[n++] = iovec{reinterpret_cast<void*>(at), 1};
      const uintptr_t next = (at & ~(page - 1)) + page;
      done = next == 0 || next > last;
      at = next;
    }
    iovec local{sink, n};
    if (process_vm_readv(SelfPid(), &local, 1, remote, n, 0) != static_cast<ssize_t>(n)) {
      return false;
    }
  }
  return true;
}

// The check and the read in one call: the kernel reports a fault as a short read.
bool ReadMemory(const void* address, std::size_t length, void* into) {
  if (length == 0) return true;
  iovec local{into, length};
  iovec remote{const_cast<void*>(address), length};
  return process_vm_readv(SelfPid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length);
}

}  // namespace platform
