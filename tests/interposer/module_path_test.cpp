// The tracer's TraceMessage, as the exported entry points call it: the end of the
// message from its Length, the time stamp from the tick count, the data block from
// memory, the block through the tracer's writer.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interposer/capi_tracer.h"
#include "platform/platform.h"
#include "tests/decoder/low_memory.h"
#include "tests/decoder/trace_capture.h"
#include "tests/interposer/interposer_fixture.h"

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

class ModulePath : public InterposerTest {
 protected:
  void SetUp() override {
    InterposerTest::SetUp();
    ASSERT_TRUE(pages_.Valid());
  }

  // What an unbound tracer with the protocol file open writes, CR LF back to LF.
  Traced TraceWhole(const std::vector<uint8_t>& message, int32_t traceData) {
    {
      const auto tracer =
          std::make_unique<interposer::CapiTracer>(interposer::OptionValues{0, traceData, 0, 0, 0});
      tracer->Writer.OpenProtocol();
      if (tracer->Traces(message.data())) {
        protocol::ProtocolWriter::Record record(tracer->Writer);
        tracer->TraceMessage(record.Text(), message.data());
      }
    }
    std::string text;
    for (char c : Protocol()) {
      if (c != '\r') text += c;
    }
    std::filesystem::remove(path_);
    const std::size_t lineEnd = text.find('\n', 1);
    if (lineEnd == std::string::npos) return {text, ""};
    return {text.substr(0, lineEnd + 1), text.substr(lineEnd + 1)};
  }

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
  const uint32_t before = platform::TickCount();
  const Traced traced = TraceWhole(message, 1);
  const uint32_t after = platform::TickCount();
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

TEST_F(ModulePath, TraceDataZeroLeavesOutDataB3) {
  const std::vector<uint8_t> message = Hex("0e 00 01 00 86 83 01 00 01 00 00 00 03 00");
  EXPECT_EQ(TraceWhole(message, 0).Header, "");
  EXPECT_NE(TraceWhole(message, 1).Header, "");
}

}  // namespace
