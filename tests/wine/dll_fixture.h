// One test's installation: a folder holding a copy of the built module (CAPI2032.dll,
// or CAPI2064.dll in the 64-bit build; its option bytes changed where the test asks)
// beside the simulated library under the original's name (C2032ORG.DLL, C2064ORG.DLL),
// loaded by full path as an application loads its CAPI library.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "capi/module.h"
#include "capi/options.h"
#include "tests/entry/entry_cases.h"
#include "tests/wine/file_bytes.h"

namespace wine {

// Set by main from the command line.
inline std::string tracerFile;  // the built module
inline std::string simFile;     // the simulated library
inline std::string bareFile;    // the simulated library without the eleven entry points

inline const char* const kProtocol = capi::kThisModule.ProtocolPath.data();
inline const std::string kModuleName(capi::kThisModule.ModuleName);
inline const std::string kOriginalName(capi::kThisModule.OriginalName);

// ctest hands over host paths; Wine shows the host's root as drive Z:.
inline std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The value bytes of the option records, as a byte editor would change them.
struct Options {
  uint8_t traceAll = 1;
  uint8_t traceData = 1;
  uint8_t closeProt = 1;
  uint8_t traceContext = 0;
  uint8_t protLimit = 0;
};

// Sets the value byte behind the one occurrence of `marker`.
inline void Patch(std::string& module, const std::string& marker, uint8_t value) {
  const std::size_t at = module.find(marker);
  ASSERT_NE(at, std::string::npos) << marker;
  ASSERT_EQ(module.find(marker, at + 1), std::string::npos) << marker << " twice";
  module[at + marker.size()] = static_cast<char>(value);
}

// Removes a folder with the files in it.
inline void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// Removes the folders in `parent` whose names begin with `stem`.
inline void RemoveFolders(const std::string& parent, const std::string& stem) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((parent + stem + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    RemoveFolder(parent + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// A folder of its own for each test: capi-entry-PID-N in the temporary folder. What a
// test program of the same process id left goes first (Wine gives small ids again, and
// a program that crashed removes nothing); a name still taken is passed over.
inline std::string FreshFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string stem = "capi-entry-" + std::to_string(GetCurrentProcessId()) + "-";
  static int serial = 0;
  if (serial == 0) RemoveFolders(temp, stem);
  for (;;) {
    const std::string folder = temp + stem + std::to_string(++serial);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
}

class DllTest : public testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(kProtocol);
    folder_ = FreshFolder();
    ASSERT_FALSE(folder_.empty()) << GetLastError();
  }

  void TearDown() override {
    Unload();
    RemoveFolder(folder_);
  }

  void Load(Options options = {}, const std::string& library = simFile) {
    std::string module = ReadFile(tracerFile);
    ASSERT_FALSE(module.empty()) << tracerFile;
    const uint8_t values[capi::kOptionCount] = {options.traceAll, options.traceData,
                                                options.closeProt, options.traceContext,
                                                options.protLimit};
    for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
      Patch(module, std::string(capi::kOptions[i].Marker), values[i]);
    }
    ASSERT_TRUE(WriteFile(folder_ + "\\" + kModuleName, module));
    ASSERT_TRUE(CopyFileA(library.c_str(), (folder_ + "\\" + kOriginalName).c_str(), FALSE));

    tracer_ = LoadLibraryA((folder_ + "\\" + kModuleName).c_str());
    ASSERT_NE(tracer_, nullptr) << GetLastError();
    HMODULE sim = GetModuleHandleA((folder_ + "\\" + kOriginalName).c_str());
    ASSERT_NE(sim, nullptr);
#define CAPI_RESOLVE_EXPORT(ordinal, name, missing, parameters, arguments) \
  Resolve(tracer_, #name, world_.capi.name);
    CAPI_ENTRY_POINTS(CAPI_RESOLVE_EXPORT)
#undef CAPI_RESOLVE_EXPORT
    SimResetFn reset = nullptr;
    Resolve(sim, kSimResetName, reset);
    Resolve(sim, kSimQueueMessageName, world_.queue);
    world_.script = reset();
  }

  // The last detachment: the tracer unbinds and closes the protocol file.
  void Unload() {
    if (tracer_ != nullptr) FreeLibrary(tracer_);
    tracer_ = nullptr;
  }

  static std::string Protocol() {
    return ReadFile(kProtocol);
  }

  template <typename Fn>
  static void Resolve(HMODULE module, const char* name, Fn& fn) {
    FARPROC address = GetProcAddress(module, name);
    ASSERT_NE(address, nullptr) << name;
    static_assert(sizeof fn == sizeof address);
    std::memcpy(&fn, &address, sizeof fn);
  }

  std::string folder_;
  HMODULE tracer_ = nullptr;
  entry::World world_{};
};

}  // namespace wine
