#include "tools/capi-options/option_records.h"

#include <gtest/gtest.h>

#include <string>

#include "interposer/option_block.h"
#include "tests/options/options_test_support.h"

namespace {

TEST(ModuleValueTest, ReadsEachByteAsTheModuleDoes) {
  struct Case {
    uint8_t Byte;
    int32_t TraceAll, TraceData, CloseProt;
  };
  const Case cases[] = {
      {0x00, 0, 0, 0}, {0x01, 1, 1, 1},          {0x02, 1, 2, 1},    {0x05, 1, 2, 1},
      {0x7F, 1, 2, 1}, {0x80, -128, -128, -128}, {0xFF, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Byte));
    EXPECT_EQ(ModuleValue(c.Byte, OptionDefinitions[0].Maximum), c.TraceAll);
    EXPECT_EQ(ModuleValue(c.Byte, OptionDefinitions[1].Maximum), c.TraceData);
    EXPECT_EQ(ModuleValue(c.Byte, OptionDefinitions[2].Maximum), c.CloseProt);
  }
}

// The tool shows what the module reads: same records, same reading of every byte.
TEST(ModuleValueTest, AgreesWithTheModuleOptionBlock) {
  for (std::size_t i = 0; i < OptionCount; ++i) {
    const OptionRecord& record = OptionBlock[i];
    const std::string text(record.Record);
    EXPECT_EQ(text.substr(0, record.ValueIndex), OptionDefinitions[i].Marker);
    EXPECT_EQ(text.substr(record.ValueIndex + 1), "]");
    EXPECT_EQ(record.Maximum, OptionDefinitions[i].Maximum);
    for (int byte = 0; byte < 256; ++byte) {
      ASSERT_EQ(ModuleValue(static_cast<uint8_t>(byte), OptionDefinitions[i].Maximum),
                OptionValue(static_cast<uint8_t>(byte), record.Maximum))
          << OptionDefinitions[i].Name << " byte " << byte;
    }
  }
}

TEST(LocateOptionsTest, FindsEachRecordByItsWholeShape) {
  const FixtureModule fixture = MakeFixtureModule(0x00, 0x02, 0xFF);
  const LocatedOptions located = LocateOptions(fixture.Contents);
  ASSERT_EQ(located.Error, "");
  EXPECT_EQ(located.Offsets, fixture.Offsets);
  EXPECT_EQ(OptionLines(fixture.Contents, located.Offsets),
            ExpectedLines("0 (byte 0x00)", "2 (byte 0x02)", "-1 (byte 0xFF)"));
}

TEST(LocateOptionsTest, ValueBytesThatLookLikeRecordTextStillCount) {
  // "]" and NUL as value bytes: the record is still marker, one byte, "]", NUL.
  const FixtureModule fixture = MakeFixtureModule(']', 0x00, '[');
  const LocatedOptions located = LocateOptions(fixture.Contents);
  ASSERT_EQ(located.Error, "");
  EXPECT_EQ(located.Offsets, fixture.Offsets);
}

TEST(LocateOptionsTest, NamesTheRecordThatIsMissingOrRepeated) {
  const std::string traceAll = std::string("[TraceAll=\x01]") + '\0';
  const std::string traceData = std::string("[TraceData=\x01]") + '\0';
  const std::string closeProt = std::string("[CloseProt=\x01]") + '\0';
  struct Case {
    std::string Contents;
    std::string Error;
  };
  const Case cases[] = {
      {"", "no option block"},
      {"MZ just some bytes [TraceAll=", "no option block"},
      {traceAll + "x" + traceData + "y" + closeProt + traceAll, "TraceAll record found 2 times"},
      {traceAll + traceData + closeProt + closeProt + closeProt, "CloseProt record found 3 times"},
      {traceAll + closeProt, "TraceData record not found"},
      {traceData, "TraceAll record not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Error);
    const Bytes contents(c.Contents.begin(), c.Contents.end());
    EXPECT_EQ(LocateOptions(contents).Error, c.Error);
  }
}

}  // namespace
