// The resources of the built module, read back from the file: one version resource,
// number 1, language 0x0407, walked node by node. The 64-bit module's is the 32-bit
// one's with 2064 in place of 2032.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/module.h"
#include "capi/version.h"

namespace {

std::string tracerFile;

// One node of the version information tree: length, value length, type, key,
// value, children, each part aligned to 32 bits.
struct Node {
  std::string key;    // the UTF-16 key, ASCII only here
  uint16_t type = 0;  // 1: text value, 0: binary value
  std::string value;  // bytes of a binary value; a text value as ASCII with its NULs
  std::vector<Node> children;
};

std::size_t Align(std::size_t offset) {
  return (offset + 3) & ~std::size_t{3};
}

uint16_t Word(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

std::string Narrow(const uint8_t* at, std::size_t characters) {
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) {
    const uint16_t c = Word(at + 2 * i);
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

// Parses the node at `at`; false when its lengths do not fit `size`.
bool Parse(const uint8_t* at, std::size_t size, Node& node) {
  if (size < 6) return false;
  const std::size_t length = Word(at);
  const std::size_t valueLength = Word(at + 2);
  node.type = Word(at + 4);
  if (length < 6 || length > size) return false;
  std::size_t offset = 6;
  while (offset + 2 <= length && Word(at + offset) != 0) {
    node.key += Narrow(at + offset, 1);
    offset += 2;
  }
  offset = Align(offset + 2);
  const std::size_t valueBytes = node.type == 1 ? 2 * valueLength : valueLength;
  if (offset + valueBytes > length) return false;
  node.value = node.type == 1 ? Narrow(at + offset, valueLength)
                              : std::string(reinterpret_cast<const char*>(at + offset), valueBytes);
  offset = Align(offset + valueBytes);
  while (offset < length) {
    Node child;
    if (!Parse(at + offset, length - offset, child)) return false;
    offset = Align(offset + Word(at + offset));
    node.children.push_back(child);
  }
  return true;
}

BOOL CALLBACK AddType(HMODULE, LPSTR type, LONG_PTR found) {
  reinterpret_cast<std::vector<uintptr_t>*>(found)->push_back(reinterpret_cast<uintptr_t>(type));
  return TRUE;
}
BOOL CALLBACK AddName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  reinterpret_cast<std::vector<uintptr_t>*>(found)->push_back(reinterpret_cast<uintptr_t>(name));
  return TRUE;
}
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
  reinterpret_cast<std::vector<uintptr_t>*>(found)->push_back(language);
  return TRUE;
}

class VersionResourceTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExA(tracerFile.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << tracerFile << ": " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  HMODULE module_ = nullptr;
};

TEST_F(VersionResourceTest, TheOnlyResourceIsVersionOneInGerman) {
  // Integer identifiers stand in the place of names; names would be pointers.
  std::vector<uintptr_t> types, names, languages;
  EnumResourceTypesA(module_, AddType, reinterpret_cast<LONG_PTR>(&types));
  EXPECT_EQ(types, std::vector<uintptr_t>{16});  // RT_VERSION
  EnumResourceNamesA(module_, MAKEINTRESOURCEA(16), AddName, reinterpret_cast<LONG_PTR>(&names));
  EXPECT_EQ(names, std::vector<uintptr_t>{1});
  EnumResourceLanguagesA(module_, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), AddLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<uintptr_t>{0x0407});
}

TEST_F(VersionResourceTest, FieldsStringsAndTranslation) {
  HRSRC found = FindResourceExA(module_, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), 0x0407);
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module_, found)));
  ASSERT_NE(data, nullptr);
  Node root;
  ASSERT_TRUE(Parse(data, SizeofResource(module_, found), root));

  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  // The release's version, from VERSION.
  constexpr uint32_t version[4] = {CAPI_VERSION_NUMBERS};
  const uint32_t fixed[13] = {
      0xFEEF04BD,  // signature
      0x00010000,  // structure version
      version[0] << 16 | version[1],
      version[2] << 16 | version[3],  // file version
      version[0] << 16 | version[1],
      version[2] << 16 | version[3],  // product version
      0x3F,                           // file flags mask
      0,                              // file flags
      4,                              // VOS__WINDOWS32
      2,                              // VFT_DLL
      0,                              // subtype
      0,
      0,  // file date
  };
  ASSERT_EQ(root.value.size(), sizeof fixed);
  EXPECT_EQ(std::memcmp(root.value.data(), fixed, sizeof fixed), 0);

  ASSERT_EQ(root.children.size(), 2u);
  const Node& strings = root.children[0];
  EXPECT_EQ(strings.key, "StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const Node& table = strings.children[0];
  EXPECT_EQ(table.key, "040704b0");
  using Entries = std::pair<std::string, std::string>[7];
  const Entries entries32 = {
      {"CompanyName", "Halvyn"},
      {"FileDescription",
       "Capi2032 debug DLL    Usage: rename original to c2032org.dll, copy this dll in the same "
       "directory, protocol will be found in c:\\capi2032.prt"},
      {"FileVersion", CAPI_VERSION_COMMAS},
      {"InternalName", "Capi2032"},
      {"OriginalFilename", "Capi2032.dll"},
      {"ProductName", "Halvyn Capi2032 Debug DLL"},
      {"ProductVersion", CAPI_VERSION_COMMAS},
  };
  const Entries entries64 = {
      {"CompanyName", "Halvyn"},
      {"FileDescription",
       "Capi2064 debug DLL    Usage: rename original to c2064org.dll, copy this dll in the same "
       "directory, protocol will be found in c:\\capi2064.prt"},
      {"FileVersion", CAPI_VERSION_COMMAS},
      {"InternalName", "Capi2064"},
      {"OriginalFilename", "Capi2064.dll"},
      {"ProductName", "Halvyn Capi2064 Debug DLL"},
      {"ProductVersion", CAPI_VERSION_COMMAS},
  };
  const Entries& entries = capi::kThisModule.Bits == 64 ? entries64 : entries32;
  ASSERT_EQ(table.children.size(), std::size(entries));
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    EXPECT_EQ(table.children[i].key, entries[i].first);
    EXPECT_EQ(table.children[i].type, 1);
    EXPECT_EQ(table.children[i].value, entries[i].second + '\0') << entries[i].first;
  }

  const Node& variables = root.children[1];
  EXPECT_EQ(variables.key, "VarFileInfo");
  ASSERT_EQ(variables.children.size(), 1u);
  EXPECT_EQ(variables.children[0].key, "Translation");
  EXPECT_EQ(variables.children[0].type, 0);
  EXPECT_EQ(variables.children[0].value, std::string("\x07\x04\xb0\x04", 4));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: wine_version_tests MODULE\n");
    return 2;
  }
  tracerFile = argv[1];
  if (!tracerFile.empty() && tracerFile[0] == '/') tracerFile = "Z:" + tracerFile;
  for (char& c : tracerFile) {
    if (c == '/') c = '\\';
  }
  return RUN_ALL_TESTS();
}
