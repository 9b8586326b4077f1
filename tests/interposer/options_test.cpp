#include "capi/options.h"

#include "interposer_fixture.h"

namespace {

struct OptionCase {
  uint8_t byte;
  int32_t traceAll, traceData, closeProt;
};

TEST(OptionValue, FollowsTheOptionTable) {
  const OptionCase cases[] = {
      {0x00, 0, 0, 0}, {0x01, 1, 1, 1},          {0x02, 1, 2, 1},    {0x05, 1, 2, 1},
      {0x7F, 1, 2, 1}, {0x80, -128, -128, -128}, {0xFE, -2, -2, -2}, {0xFF, -1, -1, -1},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
    EXPECT_EQ(capi::OptionValue(c.byte, capi::kOptions[capi::kTraceAll].Maximum), c.traceAll);
    EXPECT_EQ(capi::OptionValue(c.byte, capi::kOptions[capi::kTraceData].Maximum), c.traceData);
    EXPECT_EQ(capi::OptionValue(c.byte, capi::kOptions[capi::kCloseProt].Maximum), c.closeProt);
  }
}

TEST(OptionBlock, RecordsHaveTheirStoredForm) {
  EXPECT_EQ(std::string(interposer::OptionTraceAll.data(), interposer::OptionTraceAll.size()),
            std::string("[TraceAll=\x01]\0", 13));
  EXPECT_EQ(std::string(interposer::OptionTraceData.data(), interposer::OptionTraceData.size()),
            std::string("[TraceData=\x01]\0", 14));
  EXPECT_EQ(std::string(interposer::OptionCloseProt.data(), interposer::OptionCloseProt.size()),
            std::string("[CloseProt=\x01]\0", 14));
  EXPECT_EQ(
      std::string(interposer::OptionTraceContext.data(), interposer::OptionTraceContext.size()),
      std::string("[TraceContext=\x00]\0", 17));
  EXPECT_EQ(std::string(interposer::OptionProtLimit.data(), interposer::OptionProtLimit.size()),
            std::string("[ProtLimit=\x00]\0", 14));
}

using OptionReading = InterposerTest;

TEST_F(OptionReading, ConstructionReadsTheValueBytesAfresh) {
  ASSERT_TRUE(interposer::ModuleEntry(interposer::kProcessAttach));
  EXPECT_EQ(interposer::ReadyTracer()->Options.TraceAll, 1);
  EXPECT_EQ(interposer::ReadyTracer()->Options.TraceData, 1);
  EXPECT_EQ(interposer::ReadyTracer()->Options.CloseProt, 1);
  interposer::ResetModuleState();

  SetOptions({.TraceAll = 0x00, .TraceData = 0x05, .CloseProt = 0xFF});
  ASSERT_TRUE(interposer::ModuleEntry(interposer::kProcessAttach));
  EXPECT_EQ(interposer::ReadyTracer()->Options.TraceAll, 0);
  EXPECT_EQ(interposer::ReadyTracer()->Options.TraceData, 2);
  EXPECT_EQ(interposer::ReadyTracer()->Options.CloseProt, -1);
}

}  // namespace
