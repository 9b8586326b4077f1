// Loading the module (CAPI2032.dll, or CAPI2064.dll in the 64-bit build) as an
// application does: beside the installed library it attaches and creates the protocol
// file, in a folder of any name; without it (and, in this prefix, with no CAPI library
// in the system folder either), or with the original (C2032ORG.DLL, C2064ORG.DLL) or a
// CAPI library (CAPI2032.DLL, CAPI2064.DLL) only in the current folder or on PATH, or
// with an original beside it that fails to load (a copy of itself included), or that
// is the module itself or another trace module, it refuses and writes nothing. An
// original that calls the module while it loads is answered.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "capi/module.h"
#include "testing/support/resolve_exports.h"
#include "testing/support/whole_file.h"
#include "tests/wine_load/early_calls.h"

namespace {

std::string tracerFile;            // the built module
std::string standinFile;           // a library in the original's place
std::string refusingFile;          // one whose entry refuses the load
std::string callingFile;           // one whose entry calls the module while it loads
std::string otherTraceModuleFile;  // one that carries the module's option record
std::string linkedFolder;          // the module, and the original as a symbolic link to it

const char* const kProtocol = capi::kThisModule.ProtocolPath.data();
const std::string kModule = "\\" + std::string(capi::kThisModule.ModuleName);
const std::string kOriginal = "\\" + std::string(capi::kThisModule.OriginalName);
const std::string kLibrary = "\\" + std::string(capi::kThisModule.LibraryName);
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

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

// The folder of this program: the application's folder, which the system's safe search
// looks in.
std::wstring ApplicationFolder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/"));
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
  // What a test that crashed may have left, too.
  void Clean() {
    DeleteFileW(planted_.c_str());
    for (const std::string& dir : {module_, current_}) {
      DeleteFileA((dir + kModule).c_str());
      DeleteFileA((dir + kOriginal).c_str());
      DeleteFileA((dir + kLibrary).c_str());
      RemoveDirectoryA(dir.c_str());
    }
    RemoveDirectoryA(kRoot);
  }

  HMODULE LoadTracer() { return LoadLibraryA((module_ + kModule).c_str()); }

  const std::string module_ = std::string(kRoot) + "\\module";
  const std::string current_ = std::string(kRoot) + "\\current";
  // Where the system's safe search finds an original when there is none beside the module.
  const std::wstring planted_ = ApplicationFolder() + Wide(kOriginal);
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

// An original beside the module that fails to load refuses the attachment; the
// system's safe search is only for a module with none beside it, and here it would
// find the copy planted in the application's folder.
struct BrokenCase {
  const char* name;
  bool refusing;  // a DLL whose entry refuses, else a file that is no DLL at all
};

class BrokenTarget : public LoadTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTarget, RefusesAndBindsNoOtherCopy) {
  const std::string beside = module_ + kOriginal;
  if (GetParam().refusing) {
    Copy(refusingFile, beside);
  } else {
    HANDLE file = CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "not a library\r\n", 15, &written, nullptr);
    CloseHandle(file);
  }
  ASSERT_TRUE(CopyFileW(Wide(standinFile).c_str(), planted_.c_str(), FALSE));
  HMODULE tracer = LoadTracer();
  EXPECT_EQ(tracer, nullptr);
  EXPECT_EQ(GetModuleHandleW(planted_.c_str()), nullptr) << "the planted copy was loaded";
  EXPECT_FALSE(Exists(kProtocol));
  if (tracer != nullptr) FreeLibrary(tracer);
}
INSTANTIATE_TEST_SUITE_P(Load, BrokenTarget,
                         testing::Values(BrokenCase{"EntryRefuses", true},
                                         BrokenCase{"NotALibrary", false}),
                         [](const auto& c) { return std::string(c.param.name); });

// A copy of the module under the original's name would find itself beside itself and
// forward to itself: it refuses, loaded by an application or by the module beside it.
TEST_F(LoadTest, ACopyUnderTheOriginalsNameRefuses) {
  Copy(tracerFile, module_ + kOriginal);
  for (const std::string& loaded : {kOriginal, kModule}) {
    HMODULE module = LoadLibraryA((module_ + loaded).c_str());
    EXPECT_EQ(module, nullptr) << loaded;
    EXPECT_FALSE(Exists(kProtocol)) << loaded;
    if (module != nullptr) FreeLibrary(module);
  }
}

// An original that is the module itself under another name (the system hands the module
// back for a link to its file) or another trace module, found beside the module or by
// the system's safe search: the module refuses, writes nothing, and lets go of what it
// loaded, itself included.
enum class Original { kHardLink, kSymbolicLink, kOtherTraceModule };
struct OwnCase {
  const char* name;
  Original original;
  bool searched;  // in the application's folder, with none beside the module
};

void PrintTo(const OwnCase& tested, std::ostream* out) {
  *out << tested.name;
}

class OwnOriginal : public LoadTest, public testing::WithParamInterface<OwnCase> {};

TEST_P(OwnOriginal, RefusesAndKeepsNothingLoaded) {
  std::string tracer = module_ + kModule;
  const std::wstring original = GetParam().searched ? planted_ : Wide(module_ + kOriginal);
  switch (GetParam().original) {
    case Original::kHardLink:
      ASSERT_TRUE(CreateHardLinkW(original.c_str(), Wide(tracer).c_str(), nullptr))
          << GetLastError();
      break;
    case Original::kSymbolicLink:
      tracer = linkedFolder + kModule;
      break;
    case Original::kOtherTraceModule:
      ASSERT_TRUE(CopyFileW(Wide(otherTraceModuleFile).c_str(), original.c_str(), FALSE));
      break;
  }
  HMODULE module = LoadLibraryA(tracer.c_str());
  EXPECT_EQ(module, nullptr);
  if (module != nullptr) FreeLibrary(module);
  EXPECT_EQ(GetModuleHandleA(tracer.c_str()), nullptr) << "the module stays loaded";
  EXPECT_EQ(GetModuleHandleW(original.c_str()), nullptr) << "the original stays loaded";
  EXPECT_FALSE(Exists(kProtocol));
}
INSTANTIATE_TEST_SUITE_P(
    Load, OwnOriginal,
    testing::Values(OwnCase{"HardLinkBeside", Original::kHardLink, false},
                    OwnCase{"SymbolicLinkBeside", Original::kSymbolicLink, false},
                    OwnCase{"OtherTraceModuleBeside", Original::kOtherTraceModule, false},
                    OwnCase{"HardLinkSearched", Original::kHardLink, true},
                    OwnCase{"OtherTraceModuleSearched", Original::kOtherTraceModule, true}),
    [](const auto& c) { return std::string(c.param.name); });

// The original's entry calls every entry point of the module by name while the module
// loads it: each answers "not installed", as for a name the original lacks, leaves the
// last error as it was and writes nothing. Then the module attaches and traces.
TEST_F(LoadTest, AnOriginalCallingInWhileItLoadsIsAnsweredNotInstalled) {
  Copy(callingFile, module_ + kOriginal);
  HMODULE tracer = LoadTracer();
  ASSERT_NE(tracer, nullptr) << GetLastError();
  const auto earlyCalls = support::ResolveExport<EarlyCallsFn>(
      GetModuleHandleA((module_ + kOriginal).c_str()), kEarlyCallsName);
  ASSERT_NE(earlyCalls, nullptr);
  const EarlyCallSeen* seen = earlyCalls();
  for (std::size_t i = 0; i < capi::kEntryPointCount; ++i) {
    SCOPED_TRACE(capi::kEntryPoints[i].Name);
    EXPECT_TRUE(seen[i].Resolved);
    EXPECT_EQ(seen[i].Result, capi::CodeOf(capi::kEntryPoints[i].Missing));
    EXPECT_EQ(seen[i].LastError, kEarlyLastError + i);
  }
  EXPECT_EQ(support::ReadWholeFile(kProtocol), "");

  const auto installed = support::ResolveExport<capi::fn::CAPI_INSTALLED>(tracer, "CAPI_INSTALLED");
  EXPECT_EQ(installed(), capi::kNotInstalled);  // the stand-in's answer
  EXPECT_EQ(support::ReadWholeFile(kProtocol), "\r\nCAPI_INSTALLED: FALSE\r\n");
  FreeLibrary(tracer);
}

// The module's own folder found and the original loaded by their wide names.
TEST_F(LoadTest, InAFolderNamedOutsideTheAnsiCodePage) {
  const std::wstring folder = Wide(kRoot) + L"\\\x041c\x043e\x0434\x0443\x043b\x044c-\x6a21\x5757";
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), -1, nullptr, 0, nullptr, &lost);
  if (!lost) GTEST_SKIP() << "the ANSI code page spells the folder's name";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring tracer = folder + Wide(kModule);
  const std::wstring library = folder + Wide(kOriginal);
  ASSERT_TRUE(CopyFileW(Wide(tracerFile).c_str(), tracer.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Wide(standinFile).c_str(), library.c_str(), FALSE));
  HMODULE module = LoadLibraryW(tracer.c_str());
  EXPECT_NE(module, nullptr) << GetLastError();
  EXPECT_NE(GetModuleHandleW(library.c_str()), nullptr);
  EXPECT_TRUE(Exists(kProtocol));
  if (module != nullptr) FreeLibrary(module);
  DeleteFileW(tracer.c_str());
  DeleteFileW(library.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(LoadTest, ALibraryInTheCurrentFolderOrOnPathIsNotLoaded) {
  Copy(standinFile, current_ + kOriginal);
  Copy(standinFile, current_ + kLibrary);
  ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
  char path[4096];
  const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
  SetEnvironmentVariableA("PATH", (current_ + ";" + std::string(path, length)).c_str());
  HMODULE tracer = LoadTracer();
  EXPECT_EQ(tracer, nullptr);
  for (const std::string& planted : {kOriginal, kLibrary}) {
    EXPECT_EQ(GetModuleHandleA((current_ + planted).c_str()), nullptr) << planted << " was loaded";
  }
  EXPECT_FALSE(Exists(kProtocol));
  SetEnvironmentVariableA("PATH", std::string(path, length).c_str());
  if (tracer != nullptr) FreeLibrary(tracer);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 7) {
    fprintf(stderr,
            "usage: wine_load_tests MODULE LIBRARY REFUSING-LIBRARY CALLING-LIBRARY "
            "OTHER-TRACE-MODULE LINKED-FOLDER\n");
    return 2;
  }
  tracerFile = WindowsPath(argv[1]);
  standinFile = WindowsPath(argv[2]);
  refusingFile = WindowsPath(argv[3]);
  callingFile = WindowsPath(argv[4]);
  otherTraceModuleFile = WindowsPath(argv[5]);
  linkedFolder = WindowsPath(argv[6]);
  return RUN_ALL_TESTS();
}
