#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/options/options_test_support.h"
#include "tools/capi-options/options_command.h"
#include "tools/capi-options/whole_file.h"

namespace capi_options {
namespace {

namespace fs = std::filesystem;

TEST(ReplaceWin32Test, KeepsTheAttributes) {
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  WriteBytes(file, {1, 2, 3});
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesA(file.string().c_str(), kept));
  ASSERT_EQ(ReplaceWholeFile(file.string(), Bytes{4, 5, 6, 7}), "");
  EXPECT_EQ(ReadBytes(file), (Bytes{4, 5, 6, 7}));
  EXPECT_EQ(GetFileAttributesA(file.string().c_str()) & kept, kept);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
}

// A module file in use: reported, left whole, and changed once it is free again.
class InUseTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.File("CAPI2032.dll");
    if (std::string missing; !CopyBuiltModule(file_, missing)) GTEST_SKIP() << missing;
    before_ = ReadBytes(file_);
  }

  void ExpectReportedAndWhole() {
    const ToolRun run = RunTool(file_, {"TraceAll=0"});
    EXPECT_EQ(run.Status, ExitBadInput);
    EXPECT_EQ(run.Out, "");
    const std::string start =
        "capi-options: " + file_.string() + ": cannot replace it, in use or protected: ";
    EXPECT_EQ(run.Err.substr(0, start.size()), start) << run.Err;
    EXPECT_EQ(ReadBytes(file_), before_);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"CAPI2032.dll"});
  }

  void ExpectChangedWhenFree() {
    const ToolRun run = RunTool(file_, {"TraceAll=0"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, 23), "TraceAll=0 (byte 0x00)\n");
  }

  TestFolder folder_;
  fs::path file_;
  Bytes before_;
};

TEST_F(InUseTest, OpenWithoutSharingDeletion) {
  HANDLE held = CreateFileA(file_.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectReportedAndWhole();
  CloseHandle(held);
  ExpectChangedWhenFree();
}

TEST_F(InUseTest, LoadedAsAModule) {
  // Mapped as an image without running its entry, which would look for the underlying library.
  HMODULE loaded = LoadLibraryExA(file_.string().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(loaded, nullptr) << GetLastError();
  ExpectReportedAndWhole();
  FreeLibrary(loaded);
  ExpectChangedWhenFree();
}

}  // namespace
}  // namespace capi_options
