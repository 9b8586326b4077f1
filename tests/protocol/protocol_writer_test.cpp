#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "protocol/call_record.h"
#include "tests/protocol/writer_fixture.h"

namespace {

using protocol::ProtocolWriter;

class ProtocolWriterTest : public WriterTest {
 protected:
  // A message block of `length` characters composed from many small pieces.
  static std::string Block(ProtocolWriter& writer, std::size_t length, char fill) {
    std::string text = "\nblock";
    while (text.size() < length - 1) text += (text.size() % 64 == 0) ? '\n' : fill;
    text += '\n';
    ProtocolWriter::Record record(writer);
    for (std::size_t at = 0; at < text.size(); at += 7) record.Text().Put(text.substr(at, 7));
    return text;
  }
};

TEST_F(ProtocolWriterTest, ReleaseRecordBytesWithTheFileKeptOpen) {
  auto writer = Open(false);
  Write(*writer, "\nCAPI_RELEASE: 0x0000\nApplID 1\n");
  EXPECT_TRUE(writer->IsOpen());
  writer->CloseProtocol();
  EXPECT_EQ(Protocol(), "\r\nCAPI_RELEASE: 0x0000\r\nApplID 1\r\n");
}

TEST_F(ProtocolWriterTest, CloseProtWritesAndClosesEveryRecord) {
  auto writer = Open(true);
  EXPECT_TRUE(writer->IsOpen());  // opened at binding
  Write(*writer, "\nCAPI_RELEASE: 0x1101\nApplID 7\n");
  EXPECT_FALSE(writer->IsOpen());
  EXPECT_EQ(Protocol(), "\r\nCAPI_RELEASE: 0x1101\r\nApplID 7\r\n");
  Write(*writer, "\nCAPI_WAIT_FOR_SIGNAL: 0x12345\nApplID 2\n");
  EXPECT_FALSE(writer->IsOpen());
  EXPECT_EQ(
      Protocol(),
      "\r\nCAPI_RELEASE: 0x1101\r\nApplID 7\r\n\r\nCAPI_WAIT_FOR_SIGNAL: 0x12345\r\nApplID 2\r\n");
}

TEST_F(ProtocolWriterTest, OnlyLineFeedsAreTranslated) {
  auto writer = Open(true);
  Write(*writer, "a\r\nb\n\n\x01\xff");
  EXPECT_EQ(Protocol(), "a\r\r\nb\r\n\r\n\x01\xff");
}

TEST_F(ProtocolWriterTest, PiecesOfARecordJoin) {
  auto writer = Open(true);
  {
    ProtocolWriter::Record record(*writer);
    record.Text().Put("ab");
    record.Text().Put('c');
    record.Text().Put("");
    record.Text().Put("d\n");
  }
  Write(*writer, "");
  EXPECT_EQ(Protocol(), "abcd\r\n");
}

TEST_F(ProtocolWriterTest, RecordOfExactlyTheBufferCapacityFits) {
  auto writer = Open(true);
  const std::string text(9215, 'r');
  Write(*writer, text);
  EXPECT_EQ(Protocol(), text);

  std::filesystem::remove(path_);
  const std::string block = Block(*writer, 9215, 'b');
  EXPECT_EQ(Protocol(), Stored(block));
}

TEST_F(ProtocolWriterTest, LongBlocksArriveWholeAndInOrder) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    auto writer = Open(closeProt);
    Write(*writer, "\nbefore\n");
    const std::string block = Block(*writer, 100000, 'x');
    const std::string longer = Block(*writer, 150000, 'y');  // longer than the write buffer too
    Write(*writer, "\nafter\n");
    writer->CloseProtocol();
    EXPECT_EQ(Protocol(), Stored("\nbefore\n" + block + longer + "\nafter\n"));
  }
}

TEST_F(ProtocolWriterTest, OpenFileGetsOnlyWholeRecordsWhenTheBufferFills) {
  auto writer = Open(false);
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "\nrecord %04d with some text\n", i);
    Write(*writer, text);
    all += text;
  }
  const std::string early = Protocol();  // before the close: what the full buffer let out
  ASSERT_GT(early.size(), 0u);
  EXPECT_LT(early.size(), Stored(all).size());
  EXPECT_EQ(early, Stored(all).substr(0, early.size()));
  EXPECT_EQ(early.substr(early.size() - 2), "\r\n");
  EXPECT_EQ(Stored(all).substr(early.size(), 2), "\r\n");  // the next record starts there
  writer->CloseProtocol();
  EXPECT_EQ(Protocol(), Stored(all));
}

// A record composed while another thread holds the record lock has its line ends
// translated while it waits: it reaches the file as any other.
TEST_F(ProtocolWriterTest, RecordsWaitingForTheLockArriveWhole) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    auto writer = Open(closeProt);
    std::atomic<bool> holding{false}, release{false};
    const std::string first = "\nfirst " + std::string(5000, 'f') + "\n";
    std::thread holder([&] {
      ProtocolWriter::Record record(*writer);  // too long to compose on its own
      record.Text().Put(first);
      holding = true;
      while (!release) std::this_thread::yield();
    });
    while (!holding) std::this_thread::yield();
    std::string block;
    std::thread waiting([&] { block = Block(*writer, 5000, 'w'); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // it waits by now, most likely
    release = true;
    holder.join();
    waiting.join();
    writer->CloseProtocol();
    EXPECT_EQ(Protocol(), Stored(first + block));
  }
}

// ExitProcess stops a thread wherever it is; the close at detachment then finds the
// start of its record in the write buffer and must leave it out.
TEST_F(ProtocolWriterTest, CloseWritesOnlyWholeRecords) {
  auto writer = Open(false);
  Write(*writer, "\nwhole\n");
  {
    ProtocolWriter::Record cut(*writer);
    // Far longer than the builder's buffer: its start is in the write buffer.
    for (int i = 0; i < 2000; ++i) cut.Text().Put("piece of a record cut short\n");
    writer->CloseProtocol();
  }
  EXPECT_EQ(Protocol(), "\r\nwhole\r\n");
}

TEST_F(ProtocolWriterTest, ClosingTwiceChangesNothing) {
  auto writer = Open(false);
  Write(*writer, "\nkept open\n");
  EXPECT_TRUE(writer->IsOpen());
  writer->CloseProtocol();
  EXPECT_FALSE(writer->IsOpen());
  writer->CloseProtocol();
  EXPECT_FALSE(writer->IsOpen());
  EXPECT_EQ(Protocol(), "\r\nkept open\r\n");
}

// A record that another thread is still composing, short enough to be composed on its
// own, keeps no other record waiting: the record lock is only taken to copy it.
TEST_F(ProtocolWriterTest, ComposingARecordKeepsNoOtherWaiting) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    auto writer = Open(closeProt);
    std::atomic<bool> composing{false}, finish{false};
    std::thread composer([&] {
      ProtocolWriter::Record record(*writer);
      record.Text().Put("\ncomposed ");
      record.Text().Put(std::string(3000, 'c'));  // past the builder's own buffer
      composing = true;
      while (!finish) std::this_thread::yield();
      record.Text().Put("\n");
    });
    while (!composing) std::this_thread::yield();
    auto other = std::async(std::launch::async, [&] { Write(*writer, "\nother\n"); });
    const bool done = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    finish = true;
    composer.join();
    other.wait();
    EXPECT_TRUE(done) << "the other record waited for the one being composed";
    writer->CloseProtocol();
    EXPECT_EQ(Protocol(), Stored("\nother\n\ncomposed " + std::string(3000, 'c') + "\n"));
  }
}

// At the end of the process every record that was finished is written, whatever the
// stopped threads were doing: composing a record of their own, or copying one into
// the write buffer with the record lock held, or waiting to copy theirs.
TEST_F(ProtocolWriterTest, AbandonWritesEveryFinishedRecord) {
  enum class Stopped { kComposing, kCopying };
  for (const Stopped stopped : {Stopped::kComposing, Stopped::kCopying}) {
    SCOPED_TRACE(stopped == Stopped::kComposing ? "composing" : "copying");
    std::filesystem::remove(path_);
    auto writer = Open(false);
    Write(*writer, "\nfinished\n");
    std::atomic<bool> inside{false}, release{false};
    std::thread thread([&] {
      if (stopped == Stopped::kComposing) {
        ProtocolWriter::Record record(*writer);
        record.Text().Put(std::string(3000, 'p'));
        inside = true;
        while (!release) std::this_thread::yield();
      } else {
        ProtocolWriter::Record record(*writer);
        record.Text().Put(std::string(5000, 'l'));  // too long to compose on its own
        inside = true;
        while (!release) std::this_thread::yield();
      }
    });
    while (!inside) std::this_thread::yield();
    std::string expected = "\r\nfinished\r\n";
    std::thread waiting;
    if (stopped == Stopped::kCopying) {
      // Finished, and waiting behind the lock that the stopped thread holds.
      waiting = std::thread([&] { Write(*writer, "\nwaiting\n"); });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      expected += "\r\nwaiting\r\n";
    }
    writer->Abandon();
    EXPECT_EQ(Protocol(), expected);
    release = true;
    thread.join();
    if (waiting.joinable()) waiting.join();
    EXPECT_EQ(Protocol(), expected);  // what came after the end is dropped
  }
}

// A thread not yet stopped at the end of the process has its records dropped.
TEST_F(ProtocolWriterTest, AbandonWritesWhatItHoldsAndDropsTheRest) {
  for (bool closeProt : {false, true}) {
    std::filesystem::remove(path_);
    auto writer = Open(closeProt);
    Write(*writer, "\nkept\n");
    writer->Abandon();
    Write(*writer, "\nafter the end\n");
    EXPECT_EQ(Protocol(), "\r\nkept\r\n") << closeProt;
  }
}

using TruthRecords = WriterTest;

// CAPI_INSTALLED: its name and the truth word, the file closed after them.
TEST_F(TruthRecords, InstalledIsTwoRecords) {
  const capi::CallRecordForm& installed = capi::CallRecordOf(capi::Entry::CAPI_INSTALLED);
  auto writer = Open(true);
  protocol::ProtPrint(*writer, installed, 0, {});
  EXPECT_FALSE(writer->IsOpen());
  EXPECT_EQ(Protocol(), "\r\nCAPI_INSTALLED: TRUE\r\n");
  protocol::ProtPrint(*writer, installed, 0x1009, {});
  EXPECT_EQ(Protocol(), "\r\nCAPI_INSTALLED: TRUE\r\n\r\nCAPI_INSTALLED: FALSE\r\n");
}

// A call record longer than the composing buffers, and than the write buffer, arrives
// whole, as message blocks do.
TEST_F(TruthRecords, LongCallRecordsArriveWhole) {
  for (bool closeProt : {false, true}) {
    for (std::size_t length : {std::size_t{6000}, std::size_t{200000}}) {
      SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt << ", " << length);
      std::filesystem::remove(path_);
      const capi::RecordLine lines[] = {{"Text", capi::LineForm::Quoted, 300000}};
      const capi::CallRecordForm form{
          capi::Entry::CAPI_GET_MANUFACTURER, capi::ResultForm::Hex, {}, lines};
      const std::string text(length, 'q');
      auto writer = Open(closeProt);
      Write(*writer, "\nbefore\n");
      const protocol::LineValue values[] = {protocol::LineValue::Text(text.c_str())};
      protocol::ProtPrint(*writer, form, 0, values);
      Write(*writer, "\nafter\n");
      writer->CloseProtocol();
      EXPECT_EQ(Protocol(),
                Stored("\nbefore\n\nCAPI_GET_MANUFACTURER: 0x0000\n\"" + text + "\"\n\nafter\n"));
    }
  }
}

class UnwritablePath : public ProtocolWriterTest {
 protected:
  void SetUp() override {
    ProtocolWriterTest::SetUp();
    missing_ = folder_.File("missing");
    path_ = missing_ + "/capi2032.prt";
  }
  std::string missing_;
};

TEST_F(UnwritablePath, CloseProtRecordsReappearOnceTheFileCanBeOpened) {
  auto writer = Open(true);
  EXPECT_FALSE(writer->IsOpen());
  Write(*writer, "\nlost\n");
  std::filesystem::create_directory(missing_);
  Write(*writer, "\nkept\n");
  writer->CloseProtocol();
  EXPECT_EQ(Protocol(), "\r\n[1 records lost]\r\n\r\nkept\r\n");
}

// A record longer than the write buffer goes to the file in parts; when the file
// cannot be opened for one of them, the rest of the record is dropped too.
TEST_F(UnwritablePath, CloseProtNeverWritesARecordsTailWithoutItsStart) {
  auto writer = Open(true);
  {
    ProtocolWriter::Record record(*writer);
    record.Text().Put("\nstart ");
    record.Text().Put(std::string(100000, 's'));  // the first part is due, the file missing
    std::filesystem::create_directory(missing_);
    record.Text().Put(std::string(100000, 't'));
    record.Text().Put("\n");
  }
  EXPECT_EQ(Protocol(), "");
  Write(*writer, "\nnext\n");
  EXPECT_EQ(Protocol(), "\r\n[1 records lost]\r\n\r\nnext\r\n");
}

// Without CloseProt the file is tried again only when the application waits, and then
// at most once a second.
TEST_F(UnwritablePath, WithoutCloseProtTheFileIsTriedAgainWhenTheApplicationWaits) {
  auto writer = Open(false);
  Write(*writer, "\nlost\n");
  std::filesystem::create_directory(missing_);
  Write(*writer, "\nlost too\n");
  Block(*writer, 100000, 'z');
  EXPECT_FALSE(ProtocolExists());
  writer->WriteWaiting();
  EXPECT_EQ(Protocol(), "\r\n[3 records lost]\r\n");
  Write(*writer, "\nkept\n");
  writer->CloseProtocol();
  EXPECT_EQ(Protocol(), "\r\n[3 records lost]\r\n\r\nkept\r\n");
}

TEST_F(UnwritablePath, WithoutCloseProtNothingIsWrittenUntilTheApplicationWaits) {
  auto writer = Open(false);
  Write(*writer, "\nlost\n");
  std::filesystem::create_directory(missing_);
  Write(*writer, "\nlost too\n");
  writer->CloseProtocol();
  EXPECT_FALSE(ProtocolExists());
}

// The record lock never keeps a caller waiting without bound: a holder that ended
// inside it (a thread killed while it copied a record) gives the lock up to the next
// record, and one that lives on but does not leave within the bound costs only the
// records that waited for it. Whatever is dropped is counted in the protocol.
using LockHolderTest = ProtocolWriterTest;

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool kThreadSanitizer = false;
#endif

// Storage for a record that is never destroyed: its thread ends inside it.
alignas(ProtocolWriter::Record) unsigned char abandonedRecord[sizeof(ProtocolWriter::Record)];

TEST_F(LockHolderTest, AHolderThatEndedInsideARecordGivesTheLockUp) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    auto writer = Open(closeProt);
    Write(*writer, "\nbefore\n");
    std::thread([&] {
      auto* record = new (abandonedRecord) ProtocolWriter::Record(*writer);
      record->Text().Put(std::string(5000, 'k'));  // too long to compose on its own: locked
    }).join();
    Write(*writer, "\nafter\n");
    writer->WriteWaiting();
    Write(*writer, "\nlast\n");
    writer->CloseProtocol();
    EXPECT_EQ(Protocol(), Stored("\nbefore\n\n[1 records lost]\n\nafter\n\nlast\n"));
  }
}

TEST_F(LockHolderTest, AHolderThatStaysCostsOnlyTheRecordsThatWaitedForIt) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    std::filesystem::remove(path_);
    protocol::ProtocolWriter writer(
        path_.c_str(), {.CloseProt = closeProt, .NameWriters = true, .LockBoundMs = 50});
    writer.OpenProtocol();
    std::atomic<bool> holding{false}, release{false};
    const std::string held = "\nheld " + std::string(5000, 'h') + "\n";
    std::thread holder([&] {
      ProtocolWriter::Record record(writer);
      record.Text().Put(held);
      holding = true;
      while (!release) std::this_thread::yield();
    });
    while (!holding) std::this_thread::yield();
    Write(writer, "\ndropped after the bound\n");
    Write(writer, "\ndropped at once, the holder still there\n");
    {
      ProtocolWriter::Record longer(writer);
      longer.Text().Put(std::string(5000, 'd'));  // wants the lock for its long text
    }
    release = true;
    holder.join();
    Write(writer, "\nnext\n");
    writer.CloseProtocol();
    const std::string context = "  [pid " + std::to_string(platform::ProcessId()) + " tid " +
                                std::to_string(platform::ThreadId()) + "]";
    EXPECT_EQ(Protocol(), Stored(held + "\n[3 records lost]" + context + "\n\nnext\n"));
  }
}

// A record handed over to the holder of the lock is a copy of the writer's own: the
// waiting thread's stack may be gone (a thread terminated while it waits) or reused
// before the holder writes it.
TEST_F(LockHolderTest, HandedOverRecordsAreCopiesOfTheWritersOwn) {
  if (kThreadSanitizer) GTEST_SKIP() << "overwrites a waiting thread's record without telling it";
  auto writer = Open(false);
  std::atomic<bool> holding{false}, release{false};
  const std::string held = "\nheld " + std::string(5000, 'h') + "\n";
  std::thread holder([&] {
    ProtocolWriter::Record record(*writer);
    record.Text().Put(held);
    holding = true;
    while (!release) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  std::atomic<ProtocolWriter::Record*> waiting{nullptr};
  std::thread waiter([&] {
    ProtocolWriter::Record record(*writer);
    record.Text().Put("\nhanded over\n");
    waiting = &record;
  });
  while (waiting == nullptr) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // it waits by now, most likely
  std::memset(static_cast<void*>(waiting.load()), 0x55, sizeof(ProtocolWriter::Record));
  release = true;
  holder.join();
  waiter.join();
  writer->CloseProtocol();
  EXPECT_EQ(Protocol(), Stored(held + "\nhanded over\n"));
}

// The count of lost records goes to the file once writing works again, before the next
// record, as a record of its own.
TEST_F(UnwritablePath, LostRecordsAreCountedUntilTheFileTakesThem) {
  auto writer = Open(true);
  for (int i = 0; i < 3; ++i) Write(*writer, "\nlost\n");
  Block(*writer, 100000, 'z');  // written in parts, none of which arrives
  std::filesystem::create_directory(missing_);
  Write(*writer, "\nkept\n");
  Write(*writer, "\nkept too\n");
  writer->CloseProtocol();
  EXPECT_EQ(Protocol(), "\r\n[4 records lost]\r\n\r\nkept\r\n\r\nkept too\r\n");
}

// A symbolic link at the protocol's path is refused, not followed: the protocol of a
// privileged process would otherwise go where whoever made the link chose.
TEST_F(ProtocolWriterTest, ALinkAtThePathIsRefused) {
  for (bool closeProt : {false, true}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << closeProt);
    const std::string target = folder_.File("elsewhere");
    { std::ofstream(target) << "kept"; }
    std::filesystem::create_symlink(target, path_);
    auto writer = Open(closeProt);
    Write(*writer, "\nrecord\n");
    writer->WriteWaiting();
    writer->CloseProtocol();
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    std::filesystem::remove(path_);
    std::filesystem::remove(target);
  }
}

}  // namespace
