// The data dump of the module's path: the data block read from the caller's memory
// only where all of it is readable.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/message_trace.h"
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
  return Rendered([&](protocol::TextBuilder& out) {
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

}  // namespace
