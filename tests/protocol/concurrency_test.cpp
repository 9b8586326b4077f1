#include <sys/wait.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/protocol/writer_fixture.h"

namespace {

using protocol::ProtocolWriter;

// Records of varying length from one writer: "\nW<w> R<n> <filler>\n", half of them
// composed piece by piece, some longer than the builder's buffer.
void WriteRecords(ProtocolWriter& out, int writer, int count) {
  for (int n = 0; n < count; ++n) {
    const int filler = (n * 37 + writer * 11) % 300 + (n % 7 == 0 ? 1500 : 0);
    ProtocolWriter::Record record(out);
    protocol::TextBuilder& text = record.Text();
    text.Put("\nW");
    text.Decimal(static_cast<unsigned>(writer));
    text.Put(" R");
    text.Decimal(static_cast<unsigned>(n));
    text.Put(' ');
    if (n % 2 == 0) {
      text.Put(std::string(static_cast<std::size_t>(filler) + 1, '0'));
    } else {
      for (int i = 0; i <= filler; ++i) text.Put('0');
    }
    text.Put('\n');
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
    const int filler = (n * 37 + w * 11) % 300 + (n % 7 == 0 ? 1500 : 0);
    ASSERT_EQ(line.substr(length), std::string(filler + 1, '0')) << line;
    ASSERT_EQ(next[w], n) << "writer " << w << " out of order or lost";
    next[w] = n + 1;
    records += 1;
    at = end + 2;
  }
  EXPECT_EQ(records, static_cast<std::size_t>(writers * count));
  for (int w = 0; w < writers; ++w) EXPECT_EQ(next[w], count) << "writer " << w;
}

class ConcurrencyTest : public WriterTest, public testing::WithParamInterface<bool> {};

TEST_P(ConcurrencyTest, ThreadsNeverTearOrLoseRecords) {
  auto writer = Open(GetParam());
  constexpr int kThreads = 8, kRecords = 10000;
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back(WriteRecords, std::ref(*writer), w, kRecords);
  }
  for (std::thread& t : threads) t.join();
  writer->CloseProtocol();
  ExpectAllRecords(Protocol(), kThreads, kRecords);
}

TEST_P(ConcurrencyTest, ProcessesAppendingToOneFileNeverTearRecords) {
  constexpr int kProcesses = 4, kRecords = 10000;
  std::vector<pid_t> children;
  for (int w = 0; w < kProcesses; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto writer = Open(GetParam());
      if (!writer->IsOpen()) _exit(2);
      WriteRecords(*writer, w, kRecords);
      writer->CloseProtocol();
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

INSTANTIATE_TEST_SUITE_P(CloseProt, ConcurrencyTest, testing::Values(false, true),
                         [](const auto& p) { return p.param ? "CloseProt1" : "CloseProt0"; });

}  // namespace
