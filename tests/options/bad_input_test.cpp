// Every rejected run: exit status 2, one line on standard error naming the file, nothing
// on standard output, and the file and its folder exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/options/options_test_support.h"
#include "tools/capi-options/options_command.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace capi_options {
namespace {

namespace fs = std::filesystem;

void ExpectRejected(const ToolRun& run, const fs::path& file, const std::string& message) {
  EXPECT_EQ(run.Status, ExitBadInput);
  EXPECT_EQ(run.Out, "");
  const std::string start = "capi-options: " + file.string() + ": " + message;
  EXPECT_EQ(run.Err.substr(0, start.size()), start) << run.Err;
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
}

struct BadSettings {
  const char* Title;
  std::vector<std::string> Settings;
  std::string Message;
};

const BadSettings BadSettingsCases[] = {
    {"TraceAllAboveMaximum", {"TraceAll=2"}, "value out of range in \"TraceAll=2\""},
    {"TraceDataAboveMaximum", {"TraceData=3"}, "value out of range in \"TraceData=3\""},
    {"CloseProtAboveMaximum", {"CloseProt=2"}, "value out of range in \"CloseProt=2\""},
    {"TraceContextAboveMaximum", {"TraceContext=2"}, "value out of range in \"TraceContext=2\""},
    {"HugeNumber", {"TraceData=4294967297"}, "value out of range"},
    {"Negative", {"CloseProt=-1"}, "value is not a number in \"CloseProt=-1\""},
    {"Letters", {"TraceAll=on"}, "value is not a number"},
    {"Hexadecimal", {"TraceAll=0x1"}, "value is not a number"},
    {"Empty", {"TraceData="}, "value is not a number"},
    {"TrailingSpace", {"TraceData=1 "}, "value is not a number"},
    {"UnknownName", {"TraceMore=1"}, "unknown option in \"TraceMore=1\""},
    {"NameWithSpace", {" TraceAll=1"}, "unknown option"},
    {"NoEquals", {"TraceAll"}, "expected NAME=VALUE, got \"TraceAll\""},
    {"SameNameTwice", {"TraceAll=0", "traceall=1"}, "TraceAll given twice"},
    // A good setting before a bad one must not reach the file either.
    {"GoodThenBad", {"TraceData=0", "CloseProt=0", "TraceAll=9"}, "value out of range"},
};

enum class Module { Fixture, Built };

class BadSettingsTest : public testing::TestWithParam<std::tuple<BadSettings, Module>> {};

TEST_P(BadSettingsTest, LeavesTheFileUnchanged) {
  const auto& [bad, module] = GetParam();
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  if (module == Module::Fixture) {
    WriteBytes(file, MakeFixtureModule().Contents);
  } else if (std::string missing; !CopyBuiltModule(file, missing)) {
    GTEST_SKIP() << missing;
  }
  const Bytes before = ReadBytes(file);
  ExpectRejected(RunTool(file, bad.Settings), file, bad.Message);
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingsTest,
                         testing::Combine(testing::ValuesIn(BadSettingsCases),
                                          testing::Values(Module::Fixture, Module::Built)),
                         [](const testing::TestParamInfo<std::tuple<BadSettings, Module>>& test) {
                           return std::string(std::get<0>(test.param).Title) +
                                  (std::get<1>(test.param) == Module::Fixture ? "_Fixture"
                                                                              : "_BuiltDll");
                         });

std::string Record(const char* marker) {
  return std::string(marker) + "\x01]" + '\0';
}

std::string PeText() {
  const Bytes start = PeStart();
  return std::string(start.begin(), start.end());
}

Bytes TextBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST(BadFileTest, RecordsNotFoundExactlyOnce) {
  struct Case {
    std::string Contents;
    std::string Message;
  };
  const Case cases[] = {
      {PeText() + "no records here", "no option records: not the trace module"},
      {PeText() + Record("[TraceAll=") + Record("[TraceData=") + Record("[CloseProt=") +
           Record("[TraceContext=") + Record("[TraceAll="),
       "TraceAll record found 2 times"},
      {PeText() + Record("[TraceAll=") + Record("[TraceData="), "CloseProt record not found"},
      // The four records, but no DLL: a text file, a header that points past the file.
      {Record("[TraceAll=") + Record("[TraceData=") + Record("[CloseProt=") +
           Record("[TraceContext="),
       "not a DLL (no PE header)"},
      {"MZ" + std::string(0x3A, ' ') + "\xff\x00\x00\x00PE" + Record("[TraceAll="),
       "not a DLL (no PE header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    TestFolder folder;
    const fs::path file = folder.File("CAPI2032.dll");
    WriteBytes(file, TextBytes(c.Contents));
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{}, std::vector<std::string>{"TraceAll=0"}}) {
      ExpectRejected(RunTool(file, settings), file, c.Message);
      EXPECT_EQ(ReadBytes(file), TextBytes(c.Contents));
      EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
    }
  }
}

TEST(BadFileTest, MissingFileIsNotCreated) {
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  ExpectRejected(RunTool(file, {"TraceAll=0"}), file, "cannot read: ");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

TEST(BadFileTest, FolderIsNotAModule) {
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  fs::create_directory(file);
  ExpectRejected(RunTool(file, {"TraceAll=0"}), file, "a folder, not a DLL");
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
}

// A file larger than Windows loads is refused after its first bytes, whatever it holds:
// a sparse file of 3 GiB with the records at its start.
TEST(BadFileTest, AFileLargerThanADllCanBeIsNotRead) {
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  WriteBytes(file, MakeFixtureModule().Contents);
  fs::resize_file(file, 3ull << 30);
  ExpectRejected(RunTool(file, {"TraceAll=0"}), file,
                 "larger than a DLL can be (3221225472 bytes; Windows loads at most 2147483648)");
  EXPECT_EQ(fs::file_size(file), 3ull << 30);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
}

TEST(BadFileTest, ReadOnlyFileIsNotReplaced) {
#ifndef _WIN32
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
#endif
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  const Bytes fixture = MakeFixtureModule().Contents;
  WriteBytes(file, fixture);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ExpectRejected(RunTool(file, {"TraceAll=0"}), file, "cannot write: ");
  EXPECT_EQ(ReadBytes(file), fixture);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace capi_options
