// TraceMessage as the exported entry points call it: the end of the message from
// its Length, the time stamp from the tick count, the data block from memory.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/message_trace.h"
#include "protocol/protocol_writer.h"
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

// The text after the header line, and the header's time in milliseconds.
struct Traced {
  std::string Header;
  std::string Body;
};

Traced TraceWhole(const std::vector<uint8_t>& message, int32_t traceData) {
  const std::string text =
      Capture(traceData, [&](CapiTracer* tracer) { TraceMessage(tracer, message.data()); });
  const std::size_t lineEnd = text.find('\n', 1);
  if (lineEnd == std::string::npos) return {text, ""};
  return {text.substr(0, lineEnd + 1), text.substr(lineEnd + 1)};
}

class ModulePath : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pages_.Valid()); }
  LowPages pages_;
};

TEST_F(ModulePath, ReadableBlockIsDumped) {
  uint8_t* block = pages_.Readable() + pages_.PageSize() - 9;
  std::memcpy(block, "Hello 1\r\n", 9);
  const Traced traced = TraceWhole(DataB3Ind(LowPages::Address(block), 9), 2);
  EXPECT_EQ(traced.Body,
            "  Controller/PLCI/NCCI            = 0x10101\n"
            "  Data                            = Hello 1<0d 0a>\n"
            "  DataLength                      = 0x9\n"
            "  DataHandle                      = 0x3\n"
            "  Flags                           = 0x0\n");
}

TEST_F(ModulePath, BlockReachingAnInaccessiblePageIsNotRead) {
  for (uint8_t* block : {pages_.Readable() + pages_.PageSize() - 8, pages_.Inaccessible()}) {
    const uint32_t address = LowPages::Address(block);
    char line[128];
    std::snprintf(line, sizeof line,
                  "  Data                            = [unreadable: 9 bytes at 0x%lx]\n",
                  static_cast<unsigned long>(address));
    const Traced traced = TraceWhole(DataB3Ind(address, 9), 2);
    EXPECT_NE(traced.Body.find(line), std::string::npos) << traced.Body;
    EXPECT_NE(traced.Body.find("  Flags                           = 0x0\n"), std::string::npos);
  }
  // Address 0 and a zero length: nothing is read, nothing is shown.
  EXPECT_NE(TraceWhole(DataB3Ind(0, 0), 2).Body.find("  Data                            = \n"),
            std::string::npos);
}

TEST_F(ModulePath, ReadsEndAtTheLengthField) {
  // The NCPI lies beyond the Length, though the bytes are there.
  const std::vector<uint8_t> message = Hex("0c 00 01 00 82 80 01 00 01 01 01 00 02 41 42");
  const Traced traced = TraceWhole(message, 1);
  EXPECT_EQ(traced.Body,
            "  Controller/PLCI/NCCI            = 0x10101\n"
            "  NCPI                            = [missing: message ends at byte 12]\n");
}

TEST_F(ModulePath, TimeStampFromTheTickCount) {
  const std::vector<uint8_t> message = Hex("0c 00 01 00 04 83 01 00 01 00 00 00");
  const uint32_t before = PlatformTickCount();
  const Traced traced = TraceWhole(message, 1);
  const uint32_t after = PlatformTickCount();
  unsigned hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  ASSERT_EQ(std::sscanf(traced.Header.c_str(),
                        "\nDISCONNECT_RESP            ID=001 #0x0001 LEN=0012     %u:%u:%u:%u",
                        &hours, &minutes, &seconds, &hundredths),
            4)
      << traced.Header;
  const uint32_t shown = ((hours * 60 + minutes) * 60 + seconds) * 1000 + hundredths * 10;
  EXPECT_LE(before / 10 * 10, shown);
  EXPECT_LE(shown, after);
}

TEST(TraceMessageGate, LeavesTheBufferAlone) {
  auto tracer = std::make_unique<CapiTracer>();
  InitUnboundTracer(tracer.get(), 0, 0, 0);
  ProtBeginBlock(tracer.get());
  ProtAppendText(tracer.get(), "kept", 4);
  const std::vector<uint8_t> message = Hex("0e 00 01 00 86 83 01 00 01 00 00 00 03 00");
  TraceMessage(tracer.get(), message.data());
  EXPECT_STREQ(tracer->ProtocolBuffer, "kept");
  EXPECT_EQ(tracer->ProtocolCursor, tracer->ProtocolBuffer + 4);
  FinishUnboundTracer(tracer.get());
}

}  // namespace
