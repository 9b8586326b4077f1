#include "tools/capi-options/option_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interposer/option_block.h"
#include "tests/options/options_test_support.h"

namespace capi_options {
namespace {

// The tool shows what the module reads: its records are found where the module
// keeps them, and every stored byte is shown as the module reads it.
TEST(ModuleRecordsTest, FoundAndReadAsTheModuleReadsThem) {
  Bytes contents = {'M', 'Z', 0, 1};
  OptionOffsets offsets{};
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    const char* record = interposer::OptionBlock[i];
    offsets[i] = contents.size() + capi::kOptions[i].ValueIndex();
    contents.insert(contents.end(), record, record + capi::kOptions[i].RecordSize());
    contents.push_back(0x20);
  }
  const LocatedOptions located = LocateOptions(contents);
  ASSERT_EQ(located.Error, "");
  EXPECT_EQ(located.Offsets, offsets);
  EXPECT_EQ(OptionLines(contents, offsets),
            ExpectedLines("1 (byte 0x01)", "1 (byte 0x01)", "1 (byte 0x01)"));

  auto valueByte = [](std::size_t option) -> char& {
    return interposer::OptionBlock[option][capi::kOptions[option].ValueIndex()];
  };
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
      valueByte(i) = static_cast<char>(byte);
      contents[offsets[i]] = static_cast<uint8_t>(byte);
    }
    const interposer::OptionValues read = interposer::ReadOptions();
    // A value below 0 acts as 1: each option tests for 0 (TraceData for 0 and for 2).
    auto shown = [byte](int32_t value) {
      char text[48];
      std::snprintf(text, sizeof text, "%d (byte 0x%02X%s)", static_cast<int>(value), byte,
                    value < 0 ? ", acts as 1" : "");
      return std::string(text);
    };
    EXPECT_EQ(OptionLines(contents, offsets),
              ExpectedLines(shown(read.TraceAll), shown(read.TraceData), shown(read.CloseProt),
                            shown(read.TraceContext), shown(read.ProtLimit)));
  }
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    valueByte(i) = static_cast<char>(capi::kOptions[i].Shipped);
  }
}

TEST(LocateOptionsTest, FindsEachRecordByItsWholeShape) {
  const FixtureModule fixture = MakeFixtureModule(
      {.TraceAll = 0x00, .TraceData = 0x02, .CloseProt = 0xFF, .TraceContext = 0x01});
  const LocatedOptions located = LocateOptions(fixture.Contents);
  ASSERT_EQ(located.Error, "");
  EXPECT_EQ(located.Offsets, fixture.Offsets);
  EXPECT_EQ(OptionLines(fixture.Contents, located.Offsets),
            ExpectedLines("0 (byte 0x00)", "2 (byte 0x02)", "-1 (byte 0xFF, acts as 1)",
                          "1 (byte 0x01)"));
}

TEST(LocateOptionsTest, ValueBytesThatLookLikeRecordTextStillCount) {
  // "]" and NUL as value bytes: the record is still marker, one byte, "]", NUL.
  const FixtureModule fixture =
      MakeFixtureModule({.TraceAll = ']', .TraceData = 0x00, .CloseProt = '['});
  const LocatedOptions located = LocateOptions(fixture.Contents);
  ASSERT_EQ(located.Error, "");
  EXPECT_EQ(located.Offsets, fixture.Offsets);
}

TEST(LocateOptionsTest, NamesTheRecordThatIsMissingOrRepeated) {
  const std::string traceAll = std::string("[TraceAll=\x01]") + '\0';
  const std::string traceData = std::string("[TraceData=\x01]") + '\0';
  const std::string closeProt = std::string("[CloseProt=\x01]") + '\0';
  const std::string traceContext = std::string("[TraceContext=") + '\0' + "]" + '\0';
  struct Case {
    std::string Contents;
    std::string Error;
  };
  const Case cases[] = {
      {"", "no option records: not the trace module"},
      {"MZ just some bytes [TraceAll=", "no option records: not the trace module"},
      {traceAll + "x" + traceData + "y" + closeProt + traceContext + traceAll,
       "TraceAll record found 2 times"},
      {traceAll + traceData + closeProt + closeProt + closeProt + traceContext,
       "CloseProt record found 3 times"},
      {traceAll + traceData + closeProt, "TraceContext record not found"},
      {traceAll + traceData + closeProt + traceContext + traceContext,
       "TraceContext record found 2 times"},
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
}  // namespace capi_options
