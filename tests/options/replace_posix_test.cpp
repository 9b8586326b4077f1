#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/options/options_test_support.h"
#include "tools/capi-options/whole_file.h"

namespace capi_options {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& file) {
  struct stat status;
  EXPECT_EQ(stat(file.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(ReplacePosixTest, KeepsThePermissions) {
  for (mode_t mode : {0640, 0755, 0600, 0604}) {
    SCOPED_TRACE(mode);
    TestFolder folder;
    const fs::path file = folder.File("CAPI2032.dll");
    WriteBytes(file, {1, 2, 3});
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    ASSERT_EQ(ReplaceWholeFile(file.string(), Bytes{4, 5, 6, 7}), "");
    EXPECT_EQ(ReadBytes(file), (Bytes{4, 5, 6, 7}));
    EXPECT_EQ(ModeOf(file), mode);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
  }
}

TEST(ReplacePosixTest, ReplacesTheFileALinkNames) {
  TestFolder folder;
  const fs::path target = folder.File("CAPI2032.dll");
  const fs::path link = folder.File("link.dll");
  WriteBytes(target, {1, 2, 3});
  fs::create_symlink("CAPI2032.dll", link);
  ASSERT_EQ(ReplaceWholeFile(link.string(), Bytes{9}), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), Bytes{9});
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"CAPI2032.dll", "link.dll"}));
}

TEST(ReplacePosixTest, AFolderThatTakesNoNewFileIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  WriteBytes(file, {1, 2, 3});
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  const std::string error = ReplaceWholeFile(file.string(), Bytes{4});
  chmod(folder.Path().c_str(), 0755);
  EXPECT_EQ(error.rfind("cannot write a temporary file beside it: ", 0), 0u) << error;
  EXPECT_EQ(ReadBytes(file), (Bytes{1, 2, 3}));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CAPI2032.dll"});
}

// The replacement is a new file: a process that has the old one open keeps reading it.
TEST(ReplacePosixTest, AnOpenReaderKeepsTheOldContents) {
  TestFolder folder;
  const fs::path file = folder.File("CAPI2032.dll");
  WriteBytes(file, {1, 2, 3});
  std::FILE* reader = std::fopen(file.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(ReplaceWholeFile(file.string(), Bytes{7, 8, 9}), "");
  unsigned char seen[3] = {};
  EXPECT_EQ(std::fread(seen, 1, 3, reader), 3u);
  std::fclose(reader);
  EXPECT_EQ(Bytes(seen, seen + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadBytes(file), (Bytes{7, 8, 9}));
}

}  // namespace
}  // namespace capi_options
