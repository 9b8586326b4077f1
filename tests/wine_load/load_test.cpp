// Loading the module (CAPI2032.dll, or CAPI2064.dll in the 64-bit build) as an
// application does: beside the installed library it attaches and creates the protocol
// file; without it, or with the original (C2032ORG.DLL, C2064ORG.DLL) only in the
// current folder or on PATH, it refuses and writes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "capi/module.h"

namespace {

std::string tracerFile;   // the built module
std::string standinFile;  // a library in the original's place

const char* const kProtocol = capi::kThisModule.ProtocolPath.data();
const std::string kModule = "\\" + std::string(capi::kThisModule.ModuleName);
const std::string kOriginal = "\\" + std::string(capi::kThisModule.OriginalName);
const char kRoot[] = "c:\\capi-load-test";

// ctest hands over host paths; Wine shows the host's root as drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Copy(const std::string& from, const std::string& to) {
  ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
}

class LoadTest : public testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(kProtocol);
    Clean();
    CreateDirectoryA(kRoot, nullptr);
    CreateDirectoryA(module_.c_str(), nullptr);
    CreateDirectoryA(current_.c_str(), nullptr);
    Copy(tracerFile, module_ + kModule);
    GetCurrentDirectoryA(sizeof saved_, saved_);
  }
  void TearDown() override {
    SetCurrentDirectoryA(saved_);
    Clean();
  }
  void Clean() {
    for (const std::string& dir : {module_, current_}) {
      DeleteFileA((dir + kModule).c_str());
      DeleteFileA((dir + kOriginal).c_str());
      RemoveDirectoryA(dir.c_str());
    }
    RemoveDirectoryA(kRoot);
  }

  HMODULE LoadTracer() { return LoadLibraryA((module_ + kModule).c_str()); }

  const std::string module_ = std::string(kRoot) + "\\module";
  const std::string current_ = std::string(kRoot) + "\\current";
  char saved_[MAX_PATH] = "";
};

TEST_F(LoadTest, BesideTheInstalledLibraryItAttachesAndCreatesTheProtocol) {
  Copy(standinFile, module_ + kOriginal);
  HMODULE tracer = LoadTracer();
  ASSERT_NE(tracer, nullptr) << GetLastError();
  EXPECT_TRUE(Exists(kProtocol));
  EXPECT_NE(GetProcAddress(tracer, "CAPI_INSTALLED"), nullptr);
  FreeLibrary(tracer);
}

TEST_F(LoadTest, WithoutTheInstalledLibraryItRefusesAndWritesNothing) {
  EXPECT_EQ(LoadTracer(), nullptr);
  EXPECT_FALSE(Exists(kProtocol));
}

TEST_F(LoadTest, ALibraryInTheCurrentFolderOrOnPathIsNotLoaded) {
  Copy(standinFile, current_ + kOriginal);
  ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
  char path[4096];
  const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
  SetEnvironmentVariableA("PATH", (current_ + ";" + std::string(path, length)).c_str());
  EXPECT_EQ(LoadTracer(), nullptr);
  EXPECT_FALSE(Exists(kProtocol));
  SetEnvironmentVariableA("PATH", std::string(path, length).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    fprintf(stderr, "usage: wine_load_tests MODULE LIBRARY\n");
    return 2;
  }
  tracerFile = WindowsPath(argv[1]);
  standinFile = WindowsPath(argv[2]);
  return RUN_ALL_TESTS();
}
