// The exported entry points called directly: the simulated library stands behind
// the fake platform, and the protocol goes to a scratch file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "interposer/entry_points.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/sim_capi/sim_library.h"
#include "tests/entry/entry_cases.h"
#include "tests/entry/entry_fixture.h"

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
using interposer::ModuleEntry;

class RecordTest : public EntryTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, ForwardsAndRecords) {
  Attach();
  EXPECT_EQ(GetParam().call(world_), GetParam().result);
  EXPECT_EQ(MaskTimes(Protocol()), Stored(GetParam().protocol));
}
INSTANTIATE_TEST_SUITE_P(Entry, RecordTest, testing::ValuesIn(kRecordCases), CaseName<RecordCase>);

class ConditionTest : public EntryTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, RecordsOnlyWhatTheConditionAsks) {
  Attach(GetParam().traceAll);
  std::string expected;
  EXPECT_EQ(RunCondition(world_, GetParam(), expected), GetParam().result);
  EXPECT_EQ(MaskTimes(Protocol()), Stored(expected));
}
INSTANTIATE_TEST_SUITE_P(Entry, ConditionTest, testing::ValuesIn(kConditionCases),
                         CaseName<ConditionCase>);

class MissingTest : public EntryTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTest, AnswersNotInstalledAndRecordsIt) {
  fake::SetExport(GetParam().name, nullptr);
  Attach(0);  // the result is recorded even where TraceAll 0 leaves routine ones out
  EXPECT_EQ(GetParam().call(kExported), GetParam().result);
  EXPECT_EQ(Protocol(), Stored(GetParam().protocol));
}
INSTANTIATE_TEST_SUITE_P(Entry, MissingTest, testing::ValuesIn(kMissingCases),
                         CaseName<MissingCase>);

// Buffers of exactly the CAPI sizes, filled to the last byte without a NUL: the
// sanitizer builds catch any read beyond them.
TEST_F(EntryTest, TextsWithoutNulAreReadOnlyWithinTheirCapiBuffers) {
  Attach();
  world_.script->ManufacturerLength = 64;
  std::memset(world_.script->Manufacturer, 'm', 64);
  world_.script->SerialNumberLength = 8;
  std::memcpy(world_.script->SerialNumber, "87654321", 8);
  const auto manufacturer = std::make_unique<char[]>(64);
  const auto serial = std::make_unique<char[]>(8);
  CAPI_GET_MANUFACTURER(manufacturer.get());
  CAPI_GET_SERIAL_NUMBER(serial.get());
  EXPECT_EQ(Protocol(), Stored("\nCAPI_GET_MANUFACTURER: 0x0000\n\"" + std::string(64, 'm') +
                               "\"\n\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"87654321\"\n"));
}

// CloseProt 0: what waits in the write buffer goes to the file when the application
// has nothing to do, and only then.
struct WaitCase {
  const char* name;
  uint32_t (*call)(const World& w);
  const char* record;  // the call's own record
  bool written;        // the records so far are in the file after the call
};

const WaitCase kWaitCases[] = {
    {"GetMessageQueueEmpty",
     [](const World& w) {
       void* message = nullptr;
       return w.capi.CAPI_GET_MESSAGE(1, &message);
     },
     "\nCAPI_GET_MESSAGE: 0x1104\nApplID 1\n", true},
    {"GetMessageFailing",
     [](const World& w) {
       w.script->Result[capi::Entry::CAPI_GET_MESSAGE] = 0x1101;
       void* message = nullptr;
       return w.capi.CAPI_GET_MESSAGE(1, &message);
     },
     "\nCAPI_GET_MESSAGE: 0x1101\nApplID 1\n", true},
    {"GetMessageHandingOutAMessage",
     [](const World& w) {
       w.queue(DisconnectInd().data());
       void* message = nullptr;
       return w.capi.CAPI_GET_MESSAGE(1, &message);
     },
     "", false},
    {"WaitForSignal", [](const World& w) { return w.capi.CAPI_WAIT_FOR_SIGNAL(1); },
     "\nCAPI_WAIT_FOR_SIGNAL: 0x0000\nApplID 1\n", true},
    {"Release", [](const World& w) { return w.capi.CAPI_RELEASE(1); },
     "\nCAPI_RELEASE: 0x0000\nApplID 1\n", true},
    {"PutMessage",
     [](const World& w) {
       capi::Message m = ConnectReq();
       return w.capi.CAPI_PUT_MESSAGE(1, m.get());
     },
     "", false},
    {"Installed", [](const World& w) { return w.capi.CAPI_INSTALLED(); }, "", false},
};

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

class WaitTest : public EntryTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, WritesWhatWaitsWhenTheApplicationWaits) {
  Attach(1, 0);
  uint32_t v[4];
  world_.capi.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]);
  ASSERT_EQ(Protocol(), "");
  GetParam().call(world_);
  const std::string version = "\nCAPI_GET_VERSION: 0x0000\nCAPI 2.0\nManufacturer 1.0\n";
  EXPECT_EQ(Protocol(), GetParam().written ? Stored(version + GetParam().record) : "");
}
INSTANTIATE_TEST_SUITE_P(Entry, WaitTest, testing::ValuesIn(kWaitCases), CaseName<WaitCase>);

TEST_F(EntryTest, WaitingWithNothingToWriteWritesNothing) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "the sanitizer's runtime writes too";
#endif
  Attach(0, 0);
  const long before = WriteCalls();
  if (before < 0) GTEST_SKIP() << "no write count in /proc/self/io";
  void* message = nullptr;
  world_.capi.CAPI_GET_MESSAGE(1, &message);  // TraceAll 0: no record of its own
  world_.capi.CAPI_WAIT_FOR_SIGNAL(1);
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
  const std::string fifo = folder_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("CAPI2032_PRT", fifo.c_str(), 1);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // binding opens it at once
  ASSERT_GE(reader, 0);
  Attach(1, 1);
  world_.capi.CAPI_RELEASE(1);  // uses the file opened at binding, then closes it
  close(reader);

  world_.queue(DisconnectInd().data());
  void* message = nullptr;
  std::atomic<pid_t> caller{0};
  std::thread thread([&] {
    caller = static_cast<pid_t>(syscall(SYS_gettid));
    world_.capi.CAPI_GET_MESSAGE(1, &message);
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

class ThreadTest : public EntryTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(ThreadTest, ConcurrentCallsLeaveEveryRecordWhole) {
  Attach(1, GetParam());
  constexpr int kThreads = 4, kRounds = 500;
  CallFromThreads(world_, kThreads, kRounds);
  ModuleEntry(interposer::kProcessDetach);
  ExpectWholeRecords(Protocol(), kThreads, kRounds);
}
// With TraceAll 0 a successful CAPI_PUT_MESSAGE writes its block alone, composed
// before the record lock is taken; blocks longer than the composing buffer take it
// half way. Every block must still arrive whole.
TEST_P(ThreadTest, BlocksWithoutCallRecordsStayWhole) {
  Attach(0, GetParam());
  constexpr int kThreads = 4, kRounds = 300;
  std::map<std::string, int> wanted;
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    const auto id = static_cast<uint16_t>(t + 1);
    const std::string data(t % 2 == 0 ? 12 : 1500, static_cast<char>('a' + t));
    capi::Message info = capi::Members();
    info.Empty().Empty().Struct(data).Empty();
    auto message = std::make_shared<capi::Message>(id, capi::kDisconnect, capi::kReq, id);
    message->Dword(id).Nested(info);
    char header[128];
    std::snprintf(header, sizeof header,
                  "\nDISCONNECT_REQ             ID=%03u #0x%04x LEN=%04u     hh:mm:ss:cc\n", id, id,
                  static_cast<unsigned>(message->size()));
    wanted[Stored(
        std::string(header) + "  Controller/PLCI/NCCI            = 0x" + std::to_string(id) +
        "\n  AdditionalInfo                 \n   BChannelinformation            = default\n"
        "   Keypadfacility                 = default\n   Useruserdata                   = " +
        data + "\n   Facilitydataarray              = default\n")] = kRounds;
    pool.emplace_back([this, id, message] {
      for (int r = 0; r < kRounds; ++r) world_.capi.CAPI_PUT_MESSAGE(id, message->get());
    });
  }
  for (std::thread& thread : pool) thread.join();
  ModuleEntry(interposer::kProcessDetach);

  const std::string text = MaskTimes(Protocol());
  for (std::size_t at = 0; at < text.size();) {
    auto match = wanted.end();
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      if (text.compare(at, it->first.size(), it->first) == 0) match = it;
    }
    ASSERT_NE(match, wanted.end())
        << "no whole block at byte " << at << ": " << text.substr(at, 80);
    match->second -= 1;
    at += match->first.size();
  }
  for (const auto& [block, left] : wanted) EXPECT_EQ(left, 0) << block;
}

std::string CloseProtName(const testing::TestParamInfo<uint8_t>& param) {
  return param.param != 0 ? "CloseProt1" : "CloseProt0";
}
INSTANTIATE_TEST_SUITE_P(Entry, ThreadTest, testing::Values(0, 1), CloseProtName);

}  // namespace
