#include "tools/capi-options/options_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/options/options_test_support.h"

namespace capi_options {
namespace {

const std::string Defaults = ExpectedLines("1 (byte 0x01)", "1 (byte 0x01)", "1 (byte 0x01)");

// Each test runs on a fixture module and on copies of the built modules, CAPI2032.dll
// and CAPI2064.dll.
enum class Module { Fixture, Built, Built64 };

class OptionsCommandTest : public testing::TestWithParam<Module> {
 protected:
  void SetUp() override {
    file_ = folder_.File("CAPI2032.dll");
    if (GetParam() == Module::Fixture) {
      WriteBytes(file_, MakeFixtureModule().Contents);
    } else if (std::string missing;
               !CopyBuiltModule(file_, missing, GetParam() == Module::Built64)) {
      GTEST_SKIP() << missing;
    }
    original_ = ReadBytes(file_);
    const LocatedOptions located = LocateOptions(original_);
    ASSERT_EQ(located.Error, "");
    offsets_ = located.Offsets;
  }

  // The original contents with the value bytes as given.
  Bytes OriginalWith(uint8_t traceAll, uint8_t traceData, uint8_t closeProt,
                     uint8_t traceContext = 0x00) const {
    Bytes expected = original_;
    expected[offsets_[0]] = traceAll;
    expected[offsets_[1]] = traceData;
    expected[offsets_[2]] = closeProt;
    expected[offsets_[3]] = traceContext;
    return expected;
  }

  TestFolder folder_;
  std::filesystem::path file_;
  Bytes original_;
  OptionOffsets offsets_{};
};

TEST_P(OptionsCommandTest, ShowsTheStoredDefaults) {
  const ToolRun run = RunTool(file_, {});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, Defaults);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(ReadBytes(file_), original_);
}

TEST_P(OptionsCommandTest, SetsEachOptionAndChangesOnlyItsValueByte) {
  struct Case {
    std::vector<std::string> Settings;
    uint8_t TraceAll, TraceData, CloseProt, TraceContext;
    std::string Lines;
  };
  const Case cases[] = {
      {{"TraceAll=0"},
       0,
       1,
       1,
       0,
       ExpectedLines("0 (byte 0x00)", "1 (byte 0x01)", "1 (byte 0x01)")},
      {{"TraceData=0"},
       1,
       0,
       1,
       0,
       ExpectedLines("1 (byte 0x01)", "0 (byte 0x00)", "1 (byte 0x01)")},
      {{"TraceData=2"},
       1,
       2,
       1,
       0,
       ExpectedLines("1 (byte 0x01)", "2 (byte 0x02)", "1 (byte 0x01)")},
      {{"CloseProt=0"},
       1,
       1,
       0,
       0,
       ExpectedLines("1 (byte 0x01)", "1 (byte 0x01)", "0 (byte 0x00)")},
      {{"TraceContext=1"},
       1,
       1,
       1,
       1,
       ExpectedLines("1 (byte 0x01)", "1 (byte 0x01)", "1 (byte 0x01)", "1 (byte 0x01)")},
      {{"closeprot=0", "TRACEALL=0", "tRaCeDaTa=2", "tracecontext=1"},
       0,
       2,
       0,
       1,
       ExpectedLines("0 (byte 0x00)", "2 (byte 0x02)", "0 (byte 0x00)", "1 (byte 0x01)")},
      {{"TraceAll=1", "TraceData=1", "CloseProt=1", "TraceContext=0"}, 1, 1, 1, 0, Defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Settings.front());
    WriteBytes(file_, original_);
    const ToolRun set = RunTool(file_, c.Settings);
    EXPECT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(set.Out, c.Lines);
    EXPECT_EQ(set.Err, "");
    EXPECT_EQ(ReadBytes(file_), OriginalWith(c.TraceAll, c.TraceData, c.CloseProt, c.TraceContext));
    EXPECT_EQ(RunTool(file_, {}).Out, c.Lines);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"CAPI2032.dll"});
  }
}

TEST_P(OptionsCommandTest, SettingAgainRestoresTheOriginalFile) {
  ASSERT_EQ(RunTool(file_, {"TraceAll=0", "TraceData=2", "CloseProt=0", "TraceContext=1"}).Status,
            0);
  ASSERT_EQ(RunTool(file_, {"TraceAll=1", "TraceData=1", "CloseProt=1", "TraceContext=0"}).Status,
            0);
  EXPECT_EQ(ReadBytes(file_), original_);
}

TEST_P(OptionsCommandTest, ShowsBytesOutsideTheRangeAsTheModuleReadsThem) {
  WriteBytes(file_, OriginalWith(0x05, 0x05, 0xFF, 0x02));
  EXPECT_EQ(RunTool(file_, {}).Out, ExpectedLines("1 (byte 0x05)", "2 (byte 0x05)",
                                                  "-1 (byte 0xFF, acts as 1)", "1 (byte 0x02)"));
  WriteBytes(file_, OriginalWith(0x90, 0xFF, 0x80, 0xC0));
  EXPECT_EQ(RunTool(file_, {}).Out,
            ExpectedLines("-112 (byte 0x90, acts as 1)", "-1 (byte 0xFF, acts as 1)",
                          "-128 (byte 0x80, acts as 1)", "-64 (byte 0xC0, acts as 1)"));
  // Setting one option leaves the odd bytes of the others alone.
  const ToolRun run = RunTool(file_, {"TraceData=0"});
  EXPECT_EQ(run.Out, ExpectedLines("-112 (byte 0x90, acts as 1)", "0 (byte 0x00)",
                                   "-128 (byte 0x80, acts as 1)", "-64 (byte 0xC0, acts as 1)"));
  EXPECT_EQ(ReadBytes(file_), OriginalWith(0x90, 0x00, 0x80, 0xC0));
}

INSTANTIATE_TEST_SUITE_P(Modules, OptionsCommandTest,
                         testing::Values(Module::Fixture, Module::Built, Module::Built64),
                         [](const testing::TestParamInfo<Module>& test) {
                           return test.param == Module::Fixture ? "Fixture"
                                  : test.param == Module::Built ? "BuiltDll"
                                                                : "Built64BitDll";
                         });

// A file of two names: the name given gets the new options, and the tool says that the
// other keeps the old ones.
TEST(HardLinkTest, AFileOfTwoNamesIsSaidToKeepItsOtherName) {
  namespace fs = std::filesystem;
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  const fs::path other = folder.File("other.dll");
  const Bytes before = MakeFixtureModule().Contents;
  WriteBytes(file, before);
  fs::create_hard_link(file, other);
  const ToolRun run = RunTool(file, {"TraceAll=0"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "capi-options: " + file.string() +
                         ": was one file under 2 names (hard links); the other names keep the old "
                         "options\n");
  EXPECT_EQ(ReadBytes(other), before);
  EXPECT_NE(ReadBytes(file), before);
  EXPECT_EQ(RunTool(file, {"TraceAll=0"}).Err, "");
}

TEST(OptionsUsageTest, HelpPrintsTheUsageAndTouchesNothing) {
  TestFolder folder;
  const Bytes fixture = MakeFixtureModule().Contents;
  WriteBytes(folder.File("m.dll"), fixture);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"/?"},
        std::vector<std::string>{folder.File("m.dll"), "TraceAll=0", "-h"}}) {
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.rfind("usage: capi-options FILE [NAME=VALUE...]\n", 0), 0u) << run.Out;
    EXPECT_EQ(run.Err, "");
  }
  EXPECT_EQ(ReadBytes(folder.File("m.dll")), fixture);
}

TEST(OptionsUsageTest, NoArgumentsIsBadInput) {
  const ToolRun run = RunTool(std::vector<std::string>{});
  EXPECT_EQ(run.Status, ExitBadInput);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err.rfind("usage: ", 0), 0u) << run.Err;
}

}  // namespace
}  // namespace capi_options
