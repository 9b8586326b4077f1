// The few services of the operating system that the protocol writer, the decoder
// and the tools use. Win32 and POSIX forms live beside this header; the services of
// the underlying library are in library.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

struct File;  // an open protocol file

// Milliseconds since system start, wrapping at 2^32.
uint32_t TickCount();

// A high-resolution counter for the time a call takes: Counter reads it, and
// Microseconds gives the whole microseconds from one reading to a later one.
uint64_t Counter();
uint64_t Microseconds(uint64_t from, uint64_t to);

// A local date and time of day to the millisecond.
struct LocalTime {
  uint16_t Year;
  uint8_t Month;  // 1 to 12
  uint8_t Day;    // 1 to 31
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;  // 60 for a leap second where the system shows one
  uint16_t Millisecond;
};
// The local time at which the counter read `reading`, given `now`, a reading of this
// thread's made just before (natively it tells when the thread's base is due): at most
// one reading of the clock, never a time ahead of it.
LocalTime LocalTimeOf(uint64_t reading, uint64_t now);

// The ids of the calling process and thread, as the system shows them.
uint32_t ProcessId();
uint32_t ThreadId();

// Protocol file: opened for appending only (every write lands at the current end,
// also after another process wrote), shared for reading and writing, created if
// missing, never truncated. Null when it cannot be opened.
const char* ProtocolPath();
// Where the protocol before the present one is kept under a limit ("c:\capi2032.1.prt").
const char* RotatedProtocolPath();
// `renamable`: with the right to rename the file too, where the system grants it.
File* OpenAppend(const char* path, bool renamable = false);
// Whether the file at `path` is the open file; false when there is none there.
bool IsFileAt(File* file, const char* path);
// Renames the open file, found at `path`, to `to` (replacing a file there); false when it
// is no longer at `path` (another process renamed it) or the system refuses.
bool RenameOpen(File* file, const char* path, const char* to);
// One write of the whole range; false when not all of it was written.
bool Write(File* file, const char* data, std::size_t length);
// The file's size in bytes; 0 when it cannot be told.
uint64_t SizeOf(File* file);
void Close(File* file);
// Standard output as a protocol file, for the offline tools.
File* StandardOutput();

// The record lock. It never keeps a thread waiting without bound: a waiter takes it
// over when the thread that holds it has ended without leaving it (killed, say), and
// gives up after the lock's bound while its holder lives on (stopped by a debugger, or
// blocked in a write). Once a waiter has given up, the next ones do not wait until the
// holder leaves. Not recursive. It lives inside the object it guards, so that the tracer
// stays one heap block.
class Lock {
 public:
  enum class Entered : uint8_t {
    kYes,
    kFromEndedHolder,  // its holder ended inside: what it guards may be half done
    kNo,               // not within the bound
  };

  explicit Lock(uint32_t boundMs);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  Entered Enter();
  // Enters the lock if it is free now; false otherwise.
  bool TryEnter();
  void Leave();
  // Enters the lock if it comes free within the time; false otherwise.
  bool EnterWithin(uint32_t milliseconds);

 private:
  // The system's part: a sleep until Wake or for at most `milliseconds` while `wakes_`
  // still reads `seen` (false when the time ran out), the wake of one sleeper, and
  // whether the thread of an id has ended.
  bool Sleep(uint32_t seen, uint32_t milliseconds);
  void Wake();
  static bool ThreadEnded(uint32_t thread);
  bool TakeFromEnded(uint32_t holder);

  std::atomic<uint32_t> holder_{0};  // the holder's thread id, 0 while free
  std::atomic<uint32_t> sleepers_{0};
  std::atomic<uint32_t> wakes_{0};
  std::atomic<bool> stuck_{false};  // a waiter gave up on the present holder
  const uint32_t boundMs_;
  void* event_ = nullptr;  // Win32: the sleepers' event
};

// True when every byte of [address, address + length) can be read without a fault.
bool Readable(const void* address, std::size_t length);
// Copies [address, address + length) into `into`; false, without a fault, when not all
// of it can be read (another thread may free it at any moment).
bool ReadMemory(const void* address, std::size_t length, void* into);

// The calling thread's last-error value (Win32 GetLastError): Save takes it as it is,
// and it is put back when the object goes, so that what happens in between leaves
// no trace of its own. Natively there is no such value and both do nothing.
class LastError {
 public:
  LastError() = default;
  ~LastError();
  LastError(const LastError&) = delete;
  LastError& operator=(const LastError&) = delete;

  void Save();

 private:
  [[maybe_unused]] uint32_t value_ = 0;
};

}  // namespace platform

#if !defined(_WIN32)
#include "platform/last_error_posix.h"  // inline: an entry point saves it on every call
#endif
