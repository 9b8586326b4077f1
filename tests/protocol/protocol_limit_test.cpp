// Under a limit the protocol file is renamed to the one before when a record would take
// it past the limit, and the record begins a new file: never a record split between
// them, none lost, whoever renamed the file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/protocol/writer_fixture.h"

namespace {

using protocol::ProtocolWriter;

class LimitTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    rotated_ = folder_.File("capi2032.1.prt");
  }
  std::unique_ptr<ProtocolWriter> Limited(bool closeProt, uint64_t limit,
                                          const std::string& rotated) const {
    auto writer = std::make_unique<ProtocolWriter>(
        path_.c_str(),
        protocol::WriterSettings{
            .CloseProt = closeProt, .LimitBytes = limit, .RotatedPath = rotated.c_str()});
    writer->OpenProtocol();
    return writer;
  }
  std::string Rotated() const { return support::ReadWholeFile(rotated_); }
  // A record of `length` bytes as stored: "\r\n" and the filler.
  static std::string Of(std::size_t length, char fill) {
    return "\n" + std::string(length - 2, fill);
  }

  std::string rotated_;
};

// Each record its own write (CloseProt 1, or CloseProt 0 with a wait after each): one that
// fits to the byte stays, the next begins a new file, and one longer than the limit has a
// file of its own.
TEST_F(LimitTest, RotatesAtTheRecordThatWouldPassTheLimit) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    std::filesystem::remove(rotated_);
    auto writer = Limited(closeProt, 100, rotated_);
    auto put = [&](std::size_t length, char fill) {
      Write(*writer, Of(length, fill));
      writer->WriteWaiting();
    };
    put(60, 'a');
    put(40, 'b');  // 100 bytes: to the limit exactly
    EXPECT_EQ(Protocol(), Stored(Of(60, 'a') + Of(40, 'b')));
    EXPECT_FALSE(std::filesystem::exists(rotated_));
    put(10, 'c');  // past it
    EXPECT_EQ(Rotated(), Stored(Of(60, 'a') + Of(40, 'b')));
    EXPECT_EQ(Protocol(), Stored(Of(10, 'c')));
    put(150, 'd');  // longer than the limit: a file of its own
    EXPECT_EQ(Rotated(), Stored(Of(10, 'c')));
    EXPECT_EQ(Protocol(), Stored(Of(150, 'd')));
    put(10, 'e');
    EXPECT_EQ(Rotated(), Stored(Of(150, 'd')));
    writer->CloseProtocol();
    EXPECT_EQ(Protocol(), Stored(Of(10, 'e')));
  }
}

// CloseProt 0 writes whole records in blocks: a block that would pass the limit begins
// the new file, so that the file stays under it.
TEST_F(LimitTest, ABlockOfRecordsBeginsTheNewFileWhole) {
  auto writer = Limited(false, 100, rotated_);
  Write(*writer, Of(70, 'a'));
  writer->WriteWaiting();
  Write(*writer, Of(20, 'b'));
  Write(*writer, Of(20, 'c'));
  writer->CloseProtocol();
  EXPECT_EQ(Rotated(), Stored(Of(70, 'a')));
  EXPECT_EQ(Protocol(), Stored(Of(20, 'b') + Of(20, 'c')));
}

// A record longer than the write buffer goes in parts, all of them to one file.
TEST_F(LimitTest, ALongRecordIsNeverSplitBetweenTheFiles) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    std::filesystem::remove(rotated_);
    auto writer = Limited(closeProt, 100000, rotated_);
    Write(*writer, Of(90000, 'a'));
    writer->WriteWaiting();
    const std::string longer = Of(200000, 'b');
    Write(*writer, longer);
    Write(*writer, Of(10, 'c'));
    writer->CloseProtocol();
    EXPECT_EQ(Rotated(), Stored(longer));
    EXPECT_EQ(Protocol(), Stored(Of(10, 'c')));
  }
}

// A file that cannot be renamed (here: no folder for the one before) grows on.
TEST_F(LimitTest, AFileThatCannotBeRenamedGrowsOn) {
  const std::string nowhere = folder_.File("missing/capi2032.1.prt");
  for (bool closeProt : {false, true}) {
    std::filesystem::remove(path_);
    auto writer = Limited(closeProt, 100, nowhere);
    for (char fill : {'a', 'b', 'c'}) {
      Write(*writer, Of(60, fill));
      writer->WriteWaiting();
    }
    writer->CloseProtocol();
    EXPECT_EQ(Protocol(), Stored(Of(60, 'a') + Of(60, 'b') + Of(60, 'c'))) << closeProt;
  }
}

// The file that another writer renamed is left: the next records go to the new file.
TEST_F(LimitTest, RecordsAfterAnotherWritersRenameGoToTheNewFile) {
  auto kept = Limited(false, 100, rotated_);
  Write(*kept, Of(50, 'a'));
  kept->WriteWaiting();
  auto other = Limited(true, 100, rotated_);
  Write(*other, Of(60, 'b'));  // renames the file that `kept` has open
  Write(*kept, Of(10, 'c'));
  kept->CloseProtocol();
  EXPECT_EQ(Rotated(), Stored(Of(50, 'a')));
  EXPECT_EQ(Protocol(), Stored(Of(60, 'b') + Of(10, 'c')));
}

// Processes that reach the limit together rename the file once: every record is in one
// of the two files, whole, each writer's in order. Blocks of 50 records of 36 bytes.
TEST_F(LimitTest, ProcessesAtTheLimitRenameTheFileOnce) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    std::filesystem::remove(rotated_);
    constexpr int kProcesses = 4, kRecords = 2000;
    constexpr uint64_t kLimit = 200000;  // about two thirds of all that is written
    std::vector<pid_t> children;
    for (int w = 0; w < kProcesses; ++w) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        auto writer = Limited(closeProt, kLimit, rotated_);
        for (int n = 0; n < kRecords; ++n) {
          char text[64];
          std::snprintf(text, sizeof text, "\nW%d R%04d %s\n", w, n, "text of a record");
          Write(*writer, text);
          if (n % 50 == 0) writer->WriteWaiting();
        }
        writer->CloseProtocol();
        _exit(0);
      }
      children.push_back(pid);
    }
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Past the limit by no more than what the others wrote while one renamed it.
    const std::string before = Rotated(), now = Protocol();
    EXPECT_LE(before.size(), kLimit + kProcesses * 50 * 40);
    EXPECT_LE(now.size(), kLimit);
    std::map<int, int> next;
    for (const std::string* file : {&before, &now}) {
      for (std::size_t at = 0; at < file->size();) {
        ASSERT_EQ(file->compare(at, 2, "\r\n"), 0) << "torn at byte " << at;
        const std::size_t end = file->find("\r\n", at + 2);
        ASSERT_NE(end, std::string::npos);
        int w = -1, n = -1;
        ASSERT_EQ(std::sscanf(file->c_str() + at + 2, "W%d R%d", &w, &n), 2);
        EXPECT_EQ(next[w], n) << "writer " << w << " out of order or lost";
        next[w] = n + 1;
        at = end + 2;
      }
    }
    for (int w = 0; w < kProcesses; ++w) EXPECT_EQ(next[w], kRecords) << "writer " << w;
  }
}

// At the end of the process the records waiting go to the file that is open, whatever
// the limit: no file is renamed or opened then.
TEST_F(LimitTest, TheEndOfTheProcessWritesWhatWaitsIntoTheOpenFile) {
  auto writer = Limited(false, 100, rotated_);
  Write(*writer, Of(60, 'a'));
  writer->WriteWaiting();
  Write(*writer, Of(60, 'b'));
  writer->Abandon();
  EXPECT_EQ(Protocol(), Stored(Of(60, 'a') + Of(60, 'b')));
  EXPECT_FALSE(std::filesystem::exists(rotated_));
}

}  // namespace
