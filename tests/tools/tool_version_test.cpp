// The version resource of each tool's .exe, read back as Windows shows it in a file's
// properties: the release's version, in the fixed part and in the texts, and what the
// tool is.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capi/version.h"

namespace {

std::vector<std::string> tools;  // the .exe files, as Windows paths

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::string Text(const std::vector<char>& data, const wchar_t* key) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), key, &value, &length) || length == 0) return {};
  const std::wstring wide(static_cast<const wchar_t*>(value));
  return std::string(wide.begin(), wide.end());
}

class ToolVersionTest : public testing::TestWithParam<std::string> {};

TEST_P(ToolVersionTest, CarriesTheReleasesVersionAndSaysWhatItIs) {
  const std::wstring path = Wide(GetParam());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << GetParam() << " has no version resource";
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  const unsigned numbers[4] = {CAPI_VERSION_NUMBERS};
  EXPECT_EQ(fixed->dwFileVersionMS, numbers[0] << 16 | numbers[1]);
  EXPECT_EQ(fixed->dwFileVersionLS, numbers[2] << 16 | numbers[3]);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const std::string name = GetParam().substr(GetParam().find_last_of('\\') + 1);
  const std::string tool = name.substr(0, name.size() - 4);
  EXPECT_EQ(Text(data, L"\\StringFileInfo\\040904b0\\FileVersion"), CAPI_VERSION_TEXT);
  EXPECT_EQ(Text(data, L"\\StringFileInfo\\040904b0\\ProductVersion"), CAPI_VERSION_TEXT);
  EXPECT_EQ(Text(data, L"\\StringFileInfo\\040904b0\\OriginalFilename"), name);
  EXPECT_EQ(Text(data, L"\\StringFileInfo\\040904b0\\CompanyName"), CAPI_COMPANY_NAME);
  const std::string description = Text(data, L"\\StringFileInfo\\040904b0\\FileDescription");
  EXPECT_EQ(description.rfind(tool + ": ", 0), 0u) << description;
  EXPECT_GT(description.size(), tool.size() + 12) << description;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolVersionTest, testing::ValuesIn(tools),
                         [](const testing::TestParamInfo<std::string>& tested) {
                           std::string name =
                               tested.param.substr(tested.param.find_last_of('\\') + 1);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace

int main(int argc, char** argv) {
  // The tools, before the tests are made from them; ctest hands over host paths, which
  // Wine shows under drive Z:.
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    if (path.starts_with("--gtest")) continue;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    tools.push_back(path);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
