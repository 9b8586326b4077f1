// The entry points natively, where only the fake platform can show it: the write system
// calls made, and the message reference read once while the record waits (entry_behaviours.cpp
// holds what the module does on both platforms).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/entry/entry_harness.h"

#if defined(__SANITIZE_THREAD__)
#define UNDER_THREAD_SANITIZER
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_THREAD_SANITIZER
#endif
#endif
// The sanitizers' runtimes make write system calls of their own.
#if defined(UNDER_THREAD_SANITIZER) || defined(__SANITIZE_ADDRESS__)
#define UNDER_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_SANITIZER
#endif
#endif

namespace {

using namespace entry;

// Write system calls of this process so far (Linux); -1 when the system does not tell.
long WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

TEST_F(EntryTest, WaitingWithNothingToWriteWritesNothing) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "the sanitizer's runtime writes too";
#endif
  ASSERT_NO_FATAL_FAILURE(Load({.TraceAll = 0, .CloseProt = 0}));
  const long before = WriteCalls();
  if (before < 0) GTEST_SKIP() << "no write count in /proc/self/io";
  void* message = nullptr;
  installed_.capi.CAPI_GET_MESSAGE(1, &message);  // TraceAll 0: no record of its own
  installed_.capi.CAPI_WAIT_FOR_SIGNAL(1);
  EXPECT_EQ(WriteCalls(), before);
  EXPECT_EQ(Protocol(), "");
}

// The message reference of CAPI_GET_MESSAGE is read once, after the call, and the block
// shows what was read then. The protocol is a FIFO, so that writing the call record
// waits in its open until the test has changed the reference.
TEST_F(EntryTest, GetMessageReadsTheMessageReferenceOnce) {
#if defined(UNDER_THREAD_SANITIZER)
  GTEST_SKIP() << "the reference changes under the tracer by design";
#endif
  const std::string fifo = folder_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("CAPI2032_PRT", fifo.c_str(), 1);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // binding opens it at once
  ASSERT_GE(reader, 0);
  ASSERT_NO_FATAL_FAILURE(Load());
  installed_.capi.CAPI_RELEASE(1);  // uses the file opened at binding, then closes it
  close(reader);

  installed_.queue(DisconnectInd().data());
  void* message = nullptr;
  std::atomic<pid_t> caller{0};
  std::thread thread([&] {
    caller = static_cast<pid_t>(syscall(SYS_gettid));
    installed_.capi.CAPI_GET_MESSAGE(1, &message);
  });
  while (caller == 0) std::this_thread::yield();
  const std::string state = "/proc/self/task/" + std::to_string(caller) + "/syscall";
  bool opening = false;
  for (int i = 0; i < 10000 && !opening; ++i) {
    std::ifstream in(state);
    long number = -1;
    opening = in >> number && number == SYS_openat;
    if (!opening) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  message = nullptr;  // a thread of the application changes it while the record waits
  reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  thread.join();
  ASSERT_TRUE(opening) << "the call record did not wait in its open";
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  close(reader);
  EXPECT_EQ(MaskTimes(text),
            Stored(std::string("\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n") + kDisconnectIndBlock));
}

}  // namespace
