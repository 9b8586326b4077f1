// Loading CAPI2032.dll as an application does: beside the installed library it
// attaches and creates the protocol file; without it, or with a C2032ORG.DLL only in
// the current folder or on PATH, it refuses and writes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string tracerFile;   // the built CAPI2032.dll
std::string standinFile;  // a C2032ORG.DLL

const char kProtocol[] = "c:\\capi2032.prt";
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
    Copy(tracerFile, module_ + "\\CAPI2032.dll");
    GetCurrentDirectoryA(sizeof saved_, saved_);
  }
  void TearDown() override {
    SetCurrentDirectoryA(saved_);
    Clean();
  }
  void Clean() {
    for (const std::string& dir : {module_, current_}) {
      DeleteFileA((dir + "\\CAPI2032.dll").c_str());
      DeleteFileA((dir + "\\C2032ORG.DLL").c_str());
      RemoveDirectoryA(dir.c_str());
    }
    RemoveDirectoryA(kRoot);
  }

  HMODULE LoadTracer() { return LoadLibraryA((module_ + "\\CAPI2032.dll").c_str()); }

  const std::string module_ = std::string(kRoot) + "\\module";
  const std::string current_ = std::string(kRoot) + "\\current";
  char saved_[MAX_PATH] = "";
};

TEST_F(LoadTest, BesideTheInstalledLibraryItAttachesAndCreatesTheProtocol) {
  Copy(standinFile, module_ + "\\C2032ORG.DLL");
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
  Copy(standinFile, current_ + "\\C2032ORG.DLL");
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
    fprintf(stderr, "usage: wine_load_tests CAPI2032.dll C2032ORG.DLL\n");
    return 2;
  }
  tracerFile = WindowsPath(argv[1]);
  standinFile = WindowsPath(argv[2]);
  return RUN_ALL_TESTS();
}
