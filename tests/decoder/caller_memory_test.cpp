// The data dump of the module's path: the data block copied from the caller's memory,
// and shown only where all of it is readable.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/message_trace.h"
#include "decoder/value_renderings.h"
#include "tests/decoder/low_memory.h"
#include "tests/decoder/trace_capture.h"

namespace {

std::vector<uint8_t> DataB3Ind(uint32_t data, uint16_t dataLength) {
  std::vector<uint8_t> message =
      Hex("16 00 01 00 86 82 0a 00 01 01 01 00 00 00 00 00 00 00 03 00 00 00");
  for (int i = 0; i < 4; ++i) message[12 + i] = uint8_t(data >> (8 * i));
  message[16] = uint8_t(dataLength);
  message[17] = uint8_t(dataLength >> 8);
  return message;
}

std::string Traced(const std::vector<uint8_t>& message) {
  return support::Composed([&](protocol::TextBuilder& out) {
    decoder::RenderMessage(out, message.data(), static_cast<uint32_t>(message.size()), kTicks, 2,
                           decoder::CallerMemory());
  });
}

class CallerMemory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pages_.Valid()); }
  LowPages pages_;
};

TEST_F(CallerMemory, ReadableBlockIsDumped) {
  uint8_t* block = pages_.Readable() + pages_.PageSize() - 9;
  std::memcpy(block, "Hello 1\r\n", 9);
  EXPECT_NE(Traced(DataB3Ind(LowPages::Address(block), 9))
                .find("\n  Data                            = Hello 1<0d 0a>\n"),
            std::string::npos);
}

TEST_F(CallerMemory, BlockReachingAnInaccessiblePageIsNotRead) {
  for (uint8_t* block : {pages_.Readable() + pages_.PageSize() - 8, pages_.Inaccessible()}) {
    const uint32_t address = LowPages::Address(block);
    char line[128];
    std::snprintf(line, sizeof line,
                  "  Data                            = [unreadable: 9 bytes at 0x%lx]\n",
                  static_cast<unsigned long>(address));
    const std::string text = Traced(DataB3Ind(address, 9));
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find("  Flags                           = 0x0\n"), std::string::npos);
  }
  // Address 0 and a zero length: nothing is read, nothing is shown.
  EXPECT_NE(Traced(DataB3Ind(0, 0)).find("  Data                            = \n"),
            std::string::npos);
}

// Another thread frees the data block while it is being dumped (here: the first time
// the composed text is handed over). The dump then ends where the block could no
// longer be read, marked as cut, and the caller goes on.
class FreeingSink : public protocol::TextSink {
 public:
  explicit FreeingSink(LowPages& pages) : pages_(pages) {}
  void Take(const char* text, std::size_t length) override {
    if (text_.empty()) pages_.Free(1);
    text_.append(text, length);
  }
  const std::string& Text() const { return text_; }

 private:
  LowPages& pages_;
  std::string text_;
};

TEST(CallerMemoryFreed, DumpEndsWhereTheBlockCouldNoLongerBeRead) {
  constexpr std::size_t kPages = 4;
  LowPages pages(kPages);
  ASSERT_TRUE(pages.Valid());
  const auto count = static_cast<uint32_t>(kPages * pages.PageSize());
  ASSERT_LE(count, 0xFFFFu);
  for (uint32_t i = 0; i < count; ++i) pages.Readable()[i] = static_cast<uint8_t>(i % 7 + 1);
  const std::vector<uint8_t> copy(pages.Readable(), pages.Readable() + count);
  const std::vector<uint8_t> message =
      DataB3Ind(LowPages::Address(pages.Readable()), static_cast<uint16_t>(count));

  FreeingSink sink(pages);
  protocol::TextBuilder out(sink);
  decoder::RenderMessage(out, message.data(), static_cast<uint32_t>(message.size()), kTicks, 2,
                         decoder::CallerMemory());
  out.Flush();
  const std::string& text = sink.Text();

  const std::string start = "\n  Data                            = ";
  const std::size_t at = text.find(start);
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t cut = text.find(" [cut: ", at);
  ASSERT_NE(cut, std::string::npos) << text.substr(at, 200);
  unsigned shown = 0, of = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + cut, " [cut: %u of %u bytes]\n", &shown, &of), 2);
  EXPECT_EQ(of, count);
  EXPECT_GE(shown, 1u);
  EXPECT_LE(shown, pages.PageSize());  // no byte of a freed page
  const std::string dumped = support::Composed(
      [&](protocol::TextBuilder& expected) { decoder::DumpBytes(expected, copy.data(), shown); });
  EXPECT_EQ(text.substr(at + start.size(), cut - at - start.size()), dumped);
  EXPECT_NE(text.find("\n  DataLength                      = 0x", cut), std::string::npos);
}

}  // namespace
