#include <sys/wait.h>

#include <map>
#include <thread>
#include <vector>

#include "protocol/protocol_writer.h"
#include "spine_fixture.h"

namespace {

// Records of varying length from one writer: "\nW<w> R<n> <filler>\n", half of them
// composed piece by piece as message blocks.
void WriteRecords(CapiTracer* tracer, int writer, int count) {
  for (int n = 0; n < count; ++n) {
    const int filler = (n * 37 + writer * 11) % 300;
    if (n % 2 == 0) {
      ProtPrint(tracer, "\nW%d R%d %0*d\n", writer, n, filler + 1, 0);
    } else {
      RecordGuard guard(tracer);
      ProtBeginBlock(tracer);
      ProtAppend(tracer, "\nW%d R%d ", writer, n);
      for (int i = 0; i <= filler; ++i) ProtAppend(tracer, "0");
      ProtAppend(tracer, "\n");
      FlushRecord(tracer);
    }
  }
}

// Every record of every writer once, whole: each one is an empty line followed by
// its line, in each writer's own order.
void ExpectAllRecords(const std::string& protocol, int writers, int count) {
  std::map<int, int> next;
  std::size_t at = 0;
  std::size_t records = 0;
  while (at < protocol.size()) {
    ASSERT_EQ(protocol.compare(at, 2, "\r\n"), 0) << "torn at byte " << at;
    const std::size_t end = protocol.find("\r\n", at + 2);
    ASSERT_NE(end, std::string::npos) << "cut record at byte " << at;
    const std::string line = protocol.substr(at + 2, end - at - 2);
    int w = -1, n = -1, length = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "W%d R%d %n", &w, &n, &length), 2) << line;
    const int filler = (n * 37 + w * 11) % 300;
    ASSERT_EQ(line.substr(length), std::string(filler + 1, '0')) << line;
    ASSERT_EQ(next[w], n) << "writer " << w << " out of order or lost";
    next[w] = n + 1;
    records += 1;
    at = end + 2;
  }
  EXPECT_EQ(records, static_cast<std::size_t>(writers * count));
  for (int w = 0; w < writers; ++w) EXPECT_EQ(next[w], count) << "writer " << w;
}

class ConcurrencyTest : public SpineTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(ConcurrencyTest, ThreadsNeverTearOrLoseRecords) {
  SetOptions(1, 1, GetParam());
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  constexpr int kThreads = 8, kRecords = 10000;
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back(WriteRecords, TracerInstance, w, kRecords);
  }
  for (std::thread& t : threads) t.join();
  ModuleEntry(kProcessDetach);
  ExpectAllRecords(Protocol(), kThreads, kRecords);
}

TEST_P(ConcurrencyTest, ProcessesAppendingToOneFileNeverTearRecords) {
  SetOptions(1, 1, GetParam());
  constexpr int kProcesses = 4, kRecords = 10000;
  std::vector<pid_t> children;
  for (int w = 0; w < kProcesses; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (ModuleEntry(kProcessAttach) != 1) _exit(2);
      WriteRecords(TracerInstance, w, kRecords);
      ModuleEntry(kProcessDetach);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllRecords(Protocol(), kProcesses, kRecords);
}

INSTANTIATE_TEST_SUITE_P(CloseProt, ConcurrencyTest, testing::Values(0, 1),
                         [](const auto& p) { return "CloseProt" + std::to_string(p.param); });

}  // namespace
