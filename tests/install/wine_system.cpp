#include "tests/install/wine_system.h"

#include <cstdio>

#include "tools/common/utf8.h"

namespace wine_install {

using tool::Wide;

Files Built;

bool SixtyFourBit() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

const std::vector<Slot>& Slots() {
  static const std::vector<Slot> slots = [] {
    std::vector<Slot> made;
    char folder[MAX_PATH];
    const UINT length = SixtyFourBit() ? GetSystemWow64DirectoryA(folder, MAX_PATH)
                                       : GetSystemDirectoryA(folder, MAX_PATH);
    const std::string system32(folder, length);
    made.push_back({32, system32, system32 + "\\CAPI2032.DLL", system32 + "\\C2032ORG.DLL",
                    Built.Vendor32, "c:\\capi2032.prt"});
    if (SixtyFourBit()) {
      GetWindowsDirectoryA(folder, MAX_PATH);
      const std::string native = std::string(folder) + "\\Sysnative";
      made.push_back({64, native, native + "\\CAPI2064.DLL", native + "\\C2064ORG.DLL",
                      Built.Vendor64, "c:\\capi2064.prt"});
    }
    return made;
  }();
  return slots;
}

void ArrangeSystemFolders(bool vendor) {
  for (const Slot& slot : Slots()) {
    RemoveAll(slot.Folder, "CAPI20" + std::to_string(slot.Bits) + ".DLL");
    RemoveAll(slot.Folder, "C20" + std::to_string(slot.Bits) + "ORG.DLL");
    RemoveAll(slot.Folder, "capi-install-*.tmp");
    if (vendor) Copy(slot.Vendor, slot.Library);
    const std::string stem = slot.Protocol.substr(0, slot.Protocol.size() - 4);
    DeleteFileA(slot.Protocol.c_str());
    DeleteFileA((stem + ".1.prt").c_str());
  }
}

bool TakeArguments(int argc, char** argv, const std::map<std::string, std::string*>& named) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const auto found = named.find(argv[i]);
    if (found == named.end()) {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return false;
    }
    std::string path = argv[i + 1];
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    *found->second = path;
  }
  for (const auto& [name, value] : named) {
    if (value->empty()) {
      std::fprintf(stderr, "%s: %s is missing\n", argv[0], name.c_str());
      return false;
    }
  }
  return true;
}

std::string Dist32() {
  return std::string(Root) + "\\dist\\win32";
}
std::string Dist64() {
  return std::string(Root) + "\\dist\\win64";
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = _wfopen(Wide(path).c_str(), L"rb")) {
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
  }
  return bytes;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string& path) {
  CreateDirectoryW(Wide(path).c_str(), nullptr);
}

void RemoveAll(const std::string& folder, const std::string& name) {
  for (int i = 0; i < 16; ++i) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\" + name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    DeleteFileA((folder + "\\" + found.cFileName).c_str());
  }
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = tool::Utf8(found.cFileName);
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(Wide(path).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Wide(folder).c_str());
}

void Copy(const std::string& from, const std::string& to) {
  if (!CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE)) {
    std::fprintf(stderr, "cannot copy %s to %s: error %lu\n", from.c_str(), to.c_str(),
                 GetLastError());
  }
}

namespace {

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The token for RIGHTS, or null for this process's own.
HANDLE TokenFor(Rights rights) {
  if (rights == Rights::Elevated) return nullptr;
  HANDLE own = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own);
  HANDLE token = nullptr;
  if (rights == Rights::Limited) {
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) {
      token = linked.LinkedToken;
    }
  } else {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                             0, 0, 0, 0, 0, &administrators);
    SID_AND_ATTRIBUTES denied{administrators, 0};
    CreateRestrictedToken(own, 0, 1, &denied, 0, nullptr, 0, nullptr, &token);
    FreeSid(administrators);
  }
  CloseHandle(own);
  return token;
}

}  // namespace

Ran RunProgram(const std::string& command, const std::string& folder, Rights rights) {
  Ran ran;
  const std::string outPath = std::string(Root) + "\\stdout.txt";
  const std::string errPath = std::string(Root) + "\\stderr.txt";
  HANDLE out = Inheritable(outPath);
  HANDLE err = Inheritable(errPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  std::wstring line = Wide(command);
  const std::wstring in = Wide(folder);
  HANDLE token = TokenFor(rights);
  const BOOL started = token == nullptr
                           ? CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                            nullptr, in.c_str(), &startup, &process)
                           : CreateProcessAsUserW(token, nullptr, line.data(), nullptr, nullptr,
                                                  TRUE, 0, nullptr, in.c_str(), &startup, &process);
  if (token != nullptr) CloseHandle(token);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    ran.Status = 0xDEAD;
    ran.Err = "cannot start " + command + ": error " + std::to_string(GetLastError());
    return ran;
  }
  WaitForSingleObject(process.hProcess, 120000);
  GetExitCodeProcess(process.hProcess, &ran.Status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  for (auto [text, path] : {std::pair{&ran.Out, outPath}, std::pair{&ran.Err, errPath}}) {
    *text = ReadFile(path);
    std::string lines;
    for (char c : *text) {
      if (c != '\r') lines += c;
    }
    *text = lines;
    DeleteFileA(path.c_str());
  }
  return ran;
}

Ran Install(const std::string& arguments, Rights rights) {
  return RunProgram("\"" + Dist32() + "\\capi-install.exe\" " + arguments, Root, rights);
}

Holder::Holder(const std::string& mode, const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childInput = nullptr;
  HANDLE output = nullptr;
  HANDLE childOutput = nullptr;
  CreatePipe(&childInput, &input_, &inherit, 0);
  CreatePipe(&output, &childOutput, &inherit, 0);
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string line = "\"" + Built.Helper + "\" " + mode + " \"" + path + "\"";
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      Root, &startup, &process_);
  CloseHandle(childInput);
  CloseHandle(childOutput);
  if (started) {
    char ready[8] = "";
    DWORD got = 0;
    holding_ =
        ::ReadFile(output, ready, 5, &got, nullptr) && got == 5 && std::string(ready, 5) == "ready";
  }
  CloseHandle(output);
}

Holder::~Holder() {
  CloseHandle(input_);
  if (process_.hProcess != nullptr) {
    WaitForSingleObject(process_.hProcess, 30000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

namespace {

uint64_t HashOf(const std::string& path) {
  uint64_t hash = 14695981039346656037ull;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  static std::vector<uint64_t> block(1 << 17);
  DWORD got = 0;
  while (::ReadFile(file, block.data(), static_cast<DWORD>(block.size() * 8), &got, nullptr) &&
         got != 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    std::size_t i = 0;
    for (; i + 8 <= got; i += 8) hash = (hash ^ block[i / 8]) * 1099511628211ull;
    for (; i < got; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  CloseHandle(file);
  return hash;
}

}  // namespace

FolderSnapshot Snapshot(const std::string& folder) {
  FolderSnapshot snapshot;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return snapshot;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    snapshot[found.cFileName] = {
        (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
        found.dwFileAttributes,
        (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
            found.ftLastWriteTime.dwLowDateTime,
        HashOf(folder + "\\" + found.cFileName)};
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return snapshot;
}

std::map<std::string, FolderSnapshot> SnapshotSystem() {
  std::map<std::string, FolderSnapshot> system;
  for (const Slot& slot : Slots()) system[slot.Folder] = Snapshot(slot.Folder);
  return system;
}

std::string Differences(const std::map<std::string, FolderSnapshot>& before,
                        const std::map<std::string, FolderSnapshot>& after) {
  std::string lines;
  for (const auto& [folder, was] : before) {
    const auto now = after.find(folder);
    const FolderSnapshot empty;
    const FolderSnapshot& is = now == after.end() ? empty : now->second;
    for (const auto& [name, record] : was) {
      const auto other = is.find(name);
      if (other == is.end()) {
        lines += "- " + folder + "\\" + name + "\n";
      } else if (!(other->second == record)) {
        lines += "~ " + folder + "\\" + name + "\n";
      }
    }
    for (const auto& [name, record] : is) {
      if (was.count(name) == 0) lines += "+ " + folder + "\\" + name + "\n";
    }
  }
  return lines;
}

}  // namespace wine_install
