#include <cstring>

#include "protocol/protocol_writer.h"
#include "spine_fixture.h"

namespace {

class ProtocolWriterTest : public SpineTest {
 protected:
  CapiTracer* Attach(uint8_t closeProt) {
    SetOptions(1, 1, closeProt);
    EXPECT_EQ(ModuleEntry(kProcessAttach), 1);
    return TracerInstance;
  }
  void Detach() { ModuleEntry(kProcessDetach); }

  // A message block of `length` characters composed from many small pieces.
  static std::string Block(CapiTracer* tracer, std::size_t length, char fill) {
    std::string text = "\nblock";
    while (text.size() < length - 1) text += (text.size() % 64 == 0) ? '\n' : fill;
    text += '\n';
    RecordGuard guard(tracer);
    ProtBeginBlock(tracer);
    for (std::size_t at = 0; at < text.size(); at += 7) {
      const std::string piece = text.substr(at, 7);
      ProtAppend(tracer, "%s", piece.c_str());
    }
    FlushRecord(tracer);
    return text;
  }
};

TEST_F(ProtocolWriterTest, ReleaseRecordBytesWithTheFileKeptOpen) {
  CapiTracer* tracer = Attach(0);
  ProtPrint(tracer, "\nCAPI_RELEASE: 0x%04X\nApplID %u\n", 0u, 1u);
  EXPECT_NE(tracer->ProtocolStream, nullptr);
  Detach();
  EXPECT_EQ(Protocol(), "\r\nCAPI_RELEASE: 0x0000\r\nApplID 1\r\n");
}

TEST_F(ProtocolWriterTest, CloseProtWritesAndClosesEveryRecord) {
  CapiTracer* tracer = Attach(1);
  EXPECT_NE(tracer->ProtocolStream, nullptr);  // opened at binding
  ProtPrint(tracer, "\nCAPI_RELEASE: 0x%04X\nApplID %u\n", 0x1101u, 7u);
  EXPECT_EQ(tracer->ProtocolStream, nullptr);
  EXPECT_EQ(Protocol(), "\r\nCAPI_RELEASE: 0x1101\r\nApplID 7\r\n");
  ProtPrint(tracer, "\nCAPI_WAIT_FOR_SIGNAL: 0x%04X\nApplID %u\n", 0x12345u, 2u);
  EXPECT_EQ(tracer->ProtocolStream, nullptr);
  EXPECT_EQ(
      Protocol(),
      "\r\nCAPI_RELEASE: 0x1101\r\nApplID 7\r\n\r\nCAPI_WAIT_FOR_SIGNAL: 0x12345\r\nApplID 2\r\n");
}

TEST_F(ProtocolWriterTest, OnlyLineFeedsAreTranslated) {
  CapiTracer* tracer = Attach(1);
  ProtPrint(tracer, "%s", "a\r\nb\n\n\x01\xff");
  EXPECT_EQ(Protocol(), "a\r\r\nb\r\n\r\n\x01\xff");
}

TEST_F(ProtocolWriterTest, CursorRules) {
  CapiTracer* tracer = Attach(1);
  ProtBeginBlock(tracer);
  ProtAppend(tracer, "%s", "ab");
  ProtAppend(tracer, "%c%c", 'c', 'd');
  EXPECT_STREQ(tracer->ProtocolBuffer, "abcd");
  EXPECT_EQ(tracer->ProtocolCursor, tracer->ProtocolBuffer + 4);
  tracer->ProtocolCursor[0] = 'x';
  ProtAppend(tracer, "%s", "");
  EXPECT_EQ(tracer->ProtocolCursor, tracer->ProtocolBuffer + 4);
  EXPECT_EQ(tracer->ProtocolCursor[0], '\0');
  ProtAppendText(tracer, "ef", 2);
  EXPECT_STREQ(tracer->ProtocolBuffer, "abcdef");

  char* cursor = tracer->ProtocolCursor;
  ProtPrint(tracer, "%s", "record");
  EXPECT_EQ(tracer->ProtocolCursor, cursor);
}

TEST_F(ProtocolWriterTest, RecordOfExactlyTheBufferCapacityFits) {
  CapiTracer* tracer = Attach(1);
  const std::string text(9215, 'r');
  ProtPrint(tracer, "%s", text.c_str());
  EXPECT_EQ(std::strlen(tracer->ProtocolBuffer), 9215u);
  EXPECT_EQ(Protocol(), text);

  std::filesystem::remove(path_);
  const std::string block = Block(tracer, 9215, 'b');
  EXPECT_EQ(std::strlen(tracer->ProtocolBuffer), 9215u);  // composed in one piece
  EXPECT_EQ(Protocol(), Stored(block));
}

TEST_F(ProtocolWriterTest, LongBlocksArriveWholeAndInOrder) {
  for (uint8_t closeProt : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << int(closeProt));
    TracerCreated = 0;
    std::filesystem::remove(path_);
    CapiTracer* tracer = Attach(closeProt);
    ProtPrint(tracer, "\nbefore\n");
    const std::string block = Block(tracer, 100000, 'x');
    const std::string longer = Block(tracer, 150000, 'y');  // longer than the write buffer too
    ProtPrint(tracer, "\nafter\n");
    Detach();
    EXPECT_EQ(Protocol(), Stored("\nbefore\n" + block + longer + "\nafter\n"));
  }
}

TEST_F(ProtocolWriterTest, OpenFileGetsOnlyWholeRecordsWhenTheBufferFills) {
  CapiTracer* tracer = Attach(0);
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "\nrecord %04d with some text\n", i);
    ProtPrint(tracer, "%s", text);
    all += text;
  }
  const std::string early = Protocol();  // before the close: what the full buffer let out
  ASSERT_GT(early.size(), 0u);
  EXPECT_LT(early.size(), Stored(all).size());
  EXPECT_EQ(early, Stored(all).substr(0, early.size()));
  EXPECT_EQ(early.substr(early.size() - 2), "\r\n");
  EXPECT_EQ(Stored(all).substr(early.size(), 2), "\r\n");  // the next record starts there
  Detach();
  EXPECT_EQ(Protocol(), Stored(all));
}

// ExitProcess stops a thread wherever it is; the close at detachment then finds the
// start of its record in the write buffer and must leave it out.
TEST_F(ProtocolWriterTest, CloseWritesOnlyWholeRecords) {
  CapiTracer* tracer = Attach(0);
  ProtPrint(tracer, "\nwhole\n");
  ProtBeginBlock(tracer);
  for (int i = 0; i < 2000; ++i) ProtAppend(tracer, "%s", "piece of a record cut short\n");
  ASSERT_GT(tracer->WriteUsed, tracer->RecordStart);  // its start went on to the write buffer
  Detach();
  EXPECT_EQ(Protocol(), "\r\nwhole\r\n");
}

TEST_F(ProtocolWriterTest, ClosingTwiceAndClosingAfterWriteWithoutCloseProtChangeNothing) {
  CapiTracer* tracer = Attach(0);
  CloseProtocolAfterWrite(tracer);
  EXPECT_NE(tracer->ProtocolStream, nullptr);
  CloseProtocol(tracer);
  EXPECT_EQ(tracer->ProtocolStream, nullptr);
  CloseProtocol(tracer);
  EXPECT_EQ(tracer->ProtocolStream, nullptr);
}

class UnwritablePath : public ProtocolWriterTest {
 protected:
  void SetUp() override {
    ProtocolWriterTest::SetUp();
    missing_ = folder_ + "/missing";
    path_ = missing_ + "/capi2032.prt";
    setenv("CAPI2032_PRT", path_.c_str(), 1);
  }
  std::string missing_;
};

TEST_F(UnwritablePath, CloseProtRecordsReappearOnceTheFileCanBeOpened) {
  CapiTracer* tracer = Attach(1);
  EXPECT_EQ(tracer->Bound, 1u);  // the bind does not care
  ProtPrint(tracer, "\nlost\n");
  std::filesystem::create_directory(missing_);
  ProtPrint(tracer, "\nkept\n");
  Detach();
  EXPECT_EQ(Protocol(), "\r\nkept\r\n");
}

TEST_F(UnwritablePath, WithoutCloseProtNothingIsWrittenForTheTracersLife) {
  CapiTracer* tracer = Attach(0);
  ProtPrint(tracer, "\nlost\n");
  std::filesystem::create_directory(missing_);
  ProtPrint(tracer, "\nlost too\n");
  Block(tracer, 100000, 'z');
  Detach();
  EXPECT_FALSE(ProtocolExists());
}

}  // namespace
