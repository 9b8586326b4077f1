#include "spine_fixture.h"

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
    EXPECT_EQ(OptionValue(c.byte, 1), c.traceAll);
    EXPECT_EQ(OptionValue(c.byte, 2), c.traceData);
    EXPECT_EQ(OptionValue(c.byte, 1), c.closeProt);
  }
}

TEST(OptionBlock, RecordsHaveTheirStoredForm) {
  EXPECT_EQ(std::string(OptionTraceAll, sizeof OptionTraceAll),
            std::string("[TraceAll=\x01]\0", 13));
  EXPECT_EQ(std::string(OptionTraceData, sizeof OptionTraceData),
            std::string("[TraceData=\x01]\0", 14));
  EXPECT_EQ(std::string(OptionCloseProt, sizeof OptionCloseProt),
            std::string("[CloseProt=\x01]\0", 14));
}

using OptionReading = SpineTest;

TEST_F(OptionReading, ConstructionReadsTheValueBytesAfresh) {
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  EXPECT_EQ(TracerInstance->TraceAll, 1);
  EXPECT_EQ(TracerInstance->TraceData, 1);
  EXPECT_EQ(TracerInstance->CloseProt, 1);
  ModuleEntry(kProcessDetach);

  TracerCreated = 0;
  SetOptions(0x00, 0x05, 0xFF);
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  EXPECT_EQ(TracerInstance->TraceAll, 0);
  EXPECT_EQ(TracerInstance->TraceData, 2);
  EXPECT_EQ(TracerInstance->CloseProt, -1);
}

}  // namespace
