// The Win32 form of capi-install's system services, on the system's wide functions: paths
// are UTF-8 here and never pass through the ANSI code page. capi-install is a 32-bit program; on
// 64-bit Windows the 32-bit CAPI lives in SysWOW64 and the 64-bit CAPI in System32, which a
// 32-bit process reaches as Sysnative, so file system redirection never picks the folder.
#include "tools/capi-install/install_system_win32.h"

#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "tools/capi-install/access_list_win32.h"
#include "tools/common/system_words.h"
#include "tools/common/utf8.h"

namespace capi_install {

namespace {

using tool::Utf8;
using tool::Wide;

Outcome Failed(DWORD error) {
  Outcome outcome;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      outcome.Kind = Failure::Missing;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      outcome.Kind = Failure::InUse;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      outcome.Kind = Failure::Denied;
      break;
    default:
      outcome.Kind = Failure::Other;
  }
  outcome.Reason = tool::SystemWords(error);
  return outcome;
}

Outcome LastFailure() {
  return Failed(GetLastError());
}

bool IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A folder that the system names into a buffer of MAX_PATH characters.
template <typename Name>
std::optional<std::string> SystemName(Name name) {
  wchar_t folder[MAX_PATH];
  const UINT length = name(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return Utf8(std::wstring_view(folder, length));
}

DWORD WriteAll(HANDLE file, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) return GetLastError();
    if (wrote == 0) return ERROR_WRITE_FAULT;
    done += wrote;
  }
  return FlushFileBuffers(file) ? 0 : GetLastError();
}

// 0, or why the new file could not be written; a file begun is removed again.
DWORD WriteNamed(const std::string& path, const Bytes& bytes) {
  const std::wstring wide = Wide(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = WriteAll(file, bytes);
  CloseHandle(file);
  if (error != 0) DeleteFileW(wide.c_str());
  return error;
}

// Names for the temporary files, unique to this process.
std::string TemporaryName(const std::string& folder, unsigned serial) {
  char name[64];
  std::snprintf(name, sizeof name, "capi-install-%lu-%u.tmp", GetCurrentProcessId(), serial);
  return JoinPath(folder, name);
}

bool NameTaken(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// VERSION.dll is not one of the KnownDLLs that Windows takes from the system folder
// whatever the search order: imported, a copy beside capi-install.exe would run with its
// rights. It is loaded from the system folder by its full path, when status first needs it.
struct VersionFunctions {
  decltype(&GetFileVersionInfoSizeW) InfoSize = nullptr;
  decltype(&GetFileVersionInfoW) Info = nullptr;
  decltype(&VerQueryValueW) Query = nullptr;
};

const VersionFunctions& Versions() {
  static const VersionFunctions functions = [] {
    VersionFunctions found;
    const std::optional<std::string> system = SystemName(GetSystemDirectoryW);
    if (!system) return found;
    HMODULE library = LoadLibraryW(Wide(JoinPath(*system, "version.dll")).c_str());
    if (library == nullptr) return found;
    found.InfoSize = reinterpret_cast<decltype(&GetFileVersionInfoSizeW)>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoSizeW")));
    found.Info = reinterpret_cast<decltype(&GetFileVersionInfoW)>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoW")));
    found.Query = reinterpret_cast<decltype(&VerQueryValueW)>(
        reinterpret_cast<void*>(GetProcAddress(library, "VerQueryValueW")));
    return found;
  }();
  return functions;
}

// A protocol file opened as itself: a link at its path (which an account that may make folders
// in C:\ could plant) is refused, not followed, and so is a folder.
Outcome OpenProtocolFile(const std::string& path, DWORD access, HANDLE& file) {
  file = CreateFileW(Wide(path).c_str(), access | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(file, &facts)) {
    const Outcome failed = LastFailure();
    CloseHandle(file);
    return failed;
  }
  if (facts.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    return Outcome{Failure::Other, "a link or a folder, not a file"};
  }
  return {};
}

class FileSink : public ByteSink {
 public:
  explicit FileSink(HANDLE file) : file_(file) {}
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD wrote = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(file_, bytes.data(), chunk, &wrote, nullptr)) {
        Error = GetLastError();
        return false;
      }
      if (wrote == 0) {
        Error = ERROR_WRITE_FAULT;
        return false;
      }
      bytes.remove_prefix(wrote);
    }
    return true;
  }
  DWORD Error = 0;

 private:
  HANDLE file_;
};

std::wstring RegistryText(HKEY key, const wchar_t* name) {
  wchar_t text[256];
  DWORD size = sizeof text - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  text[size / sizeof(wchar_t)] = L'\0';
  return text;
}

}  // namespace

std::optional<SystemFolder> Win32System::CapiFolder(const ModuleKind& kind) {
  if (kind.Bits == 32) {
    const std::optional<std::string> folder =
        IsWow64() ? SystemName(GetSystemWow64DirectoryW) : SystemName(GetSystemDirectoryW);
    if (!folder) return {};
    return SystemFolder{*folder, *folder};
  }
  if (!IsWow64()) return {};
  const std::optional<std::string> windows = SystemName(GetWindowsDirectoryW);
  if (!windows) return {};
  return SystemFolder{JoinPath(*windows, "Sysnative"), JoinPath(*windows, "System32")};
}

std::string Win32System::ProgramFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return {};
  const std::string folder = Utf8(std::wstring_view(path.data(), length));
  const std::size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Administrators whose group is enabled in the token, and, where Windows has elevation,
// an elevated token: a prompt not opened with "Run as administrator" has neither.
bool Win32System::AdministratorRights() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                0, 0, 0, 0, 0, 0, &administrators)) {
    return false;
  }
  BOOL member = FALSE;
  const bool checked = CheckTokenMembership(nullptr, administrators, &member);
  FreeSid(administrators);
  if (!checked || !member) return false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return !known || elevation.TokenIsElevated != 0;
}

std::string Win32System::ExistingName(const std::string& folder, const std::string& name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(JoinPath(folder, name)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};
  return Utf8(found.cFileName);
}

std::optional<std::vector<std::string>> Win32System::FileNames(const std::string& folder) {
  const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(JoinPath(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(Utf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

Outcome Win32System::Read(const std::string& path, Bytes& bytes, std::size_t limit) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  bytes.clear();
  DWORD error = 0;
  uint8_t block[65536];
  while (bytes.size() < limit) {
    DWORD got = 0;
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(sizeof block, limit - bytes.size()));
    if (!ReadFile(file, block, want, &got, nullptr)) {
      error = GetLastError();
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), block, block + got);
  }
  CloseHandle(file);
  return error == 0 ? Outcome{} : Failed(error);
}

std::optional<uint64_t> Win32System::Size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return {};
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<VersionFacts> Win32System::Version(const std::string& path) {
  const VersionFunctions& versions = Versions();
  if (versions.InfoSize == nullptr || versions.Info == nullptr || versions.Query == nullptr) {
    return {};
  }
  const std::wstring wide = Wide(path);
  DWORD ignored = 0;
  const DWORD size = versions.InfoSize(wide.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> data(size);
  if (!versions.Info(wide.c_str(), 0, size, data.data())) return {};
  void* value = nullptr;
  UINT length = 0;
  if (!versions.Query(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  char version[64];
  std::snprintf(version, sizeof version, "%u.%u.%u.%u",
                static_cast<unsigned>(HIWORD(fixed->dwFileVersionMS)),
                static_cast<unsigned>(LOWORD(fixed->dwFileVersionMS)),
                static_cast<unsigned>(HIWORD(fixed->dwFileVersionLS)),
                static_cast<unsigned>(LOWORD(fixed->dwFileVersionLS)));
  VersionFacts facts{version, {}};
  // The company name in the resource's first translation.
  if (versions.Query(data.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t key[64];
    std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\CompanyName",
                  static_cast<unsigned>(translation[0]), static_cast<unsigned>(translation[1]));
    if (versions.Query(data.data(), key, &value, &length) && length > 0) {
      facts.Company = Utf8(static_cast<const wchar_t*>(value));
    }
  }
  return facts;
}

// A loaded module cannot be opened for writing, nor can a file that another process holds
// open; opening it changes nothing.
Outcome Win32System::CheckUnused(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  CloseHandle(file);
  return {};
}

Outcome Win32System::WriteTemporary(const std::string& folder, const Bytes& bytes,
                                    std::string& path) {
  for (unsigned serial = 0;; ++serial) {
    path = TemporaryName(folder, serial);
    const DWORD error = WriteNamed(path, bytes);
    if (error == 0) return {};
    if (!NameTaken(error)) return Failed(error);
  }
}

Outcome Win32System::LinkTemporary(const std::string& existing, const std::string& folder,
                                   std::string& path) {
  for (unsigned serial = 0;; ++serial) {
    path = TemporaryName(folder, serial);
    if (CreateHardLinkW(Wide(path).c_str(), Wide(existing).c_str(), nullptr)) return {};
    const DWORD error = GetLastError();
    if (!NameTaken(error)) return Failed(error);
  }
}

Outcome Win32System::WriteNew(const std::string& path, const Bytes& bytes) {
  const DWORD error = WriteNamed(path, bytes);
  return error == 0 ? Outcome{} : Failed(error);
}

Outcome Win32System::Link(const std::string& existing, const std::string& link) {
  if (CreateHardLinkW(Wide(link).c_str(), Wide(existing).c_str(), nullptr)) return {};
  return LastFailure();
}

Outcome Win32System::Replace(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return LastFailure();
}

Outcome Win32System::Remove(const std::string& path) {
  if (DeleteFileW(Wide(path).c_str())) return {};
  return LastFailure();
}

bool Win32System::AccessListsKept() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

Outcome Win32System::WriteNewShared(const std::string& path, const AccessList& list) {
  OwnedAcl acl;
  SECURITY_DESCRIPTOR descriptor;
  if (const DWORD error = Describe(list, acl, descriptor); error != 0) return Failed(error);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  CloseHandle(file);
  return {};
}

Outcome Win32System::ReadAccess(const std::string& path, AccessList& list) {
  HANDLE file = nullptr;
  if (Outcome opened = OpenProtocolFile(path, READ_CONTROL, file); !opened.Ok()) return opened;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor);
  CloseHandle(file);
  if (error != ERROR_SUCCESS) return Failed(error);
  list = ListOf(dacl);
  LocalFree(descriptor);
  return {};
}

Outcome Win32System::SetAccess(const std::string& path, const AccessList& list) {
  OwnedAcl acl;
  if (const DWORD error = MakeAcl(list, acl); error != 0) return Failed(error);
  HANDLE file = nullptr;
  if (Outcome opened = OpenProtocolFile(path, WRITE_DAC, file); !opened.Ok()) return opened;
  const DWORD error = SetSecurityInfo(
      file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, acl.Acl(), nullptr);
  CloseHandle(file);
  return error == ERROR_SUCCESS ? Outcome{} : Failed(error);
}

Outcome Win32System::Empty(const std::string& path) {
  HANDLE file = nullptr;
  if (Outcome opened = OpenProtocolFile(path, GENERIC_WRITE, file); !opened.Ok()) return opened;
  LARGE_INTEGER start{};
  const bool emptied = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  const Outcome outcome = emptied ? Outcome{} : LastFailure();
  CloseHandle(file);
  return outcome;
}

Outcome Win32System::ReadPieces(const std::string& path, uint64_t size,
                                const std::function<void(std::string_view)>& take) {
  HANDLE file = nullptr;
  if (Outcome opened = OpenProtocolFile(path, GENERIC_READ, file); !opened.Ok()) return opened;
  std::vector<char> block(1 << 20);
  DWORD error = 0;
  for (uint64_t done = 0; done < size;) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(block.size(), size - done));
    if (!ReadFile(file, block.data(), want, &got, nullptr)) {
      error = GetLastError();
      break;
    }
    if (got == 0) break;  // emptied meanwhile
    take(std::string_view(block.data(), got));
    done += got;
  }
  CloseHandle(file);
  return error == 0 ? Outcome{} : Failed(error);
}

Outcome Win32System::WriteWhole(const std::string& path,
                                const std::function<bool(ByteSink&)>& produce) {
  const std::wstring target = Wide(path);
  const std::wstring partial = target + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  FileSink sink(file);
  const bool produced = produce(sink);
  const bool closed = CloseHandle(file);
  Outcome outcome;
  if (sink.Error != 0) {
    outcome = Failed(sink.Error);
  } else if (!produced) {
    outcome = Outcome{Failure::Other, "not written"};
  } else if (!closed || !MoveFileExW(partial.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    outcome = LastFailure();
  }
  if (!outcome.Ok()) DeleteFileW(partial.c_str());
  return outcome;
}

std::string Win32System::WindowsVersion() {
  std::string text;
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion tells the truth whatever the program's manifest declares.
  const auto getVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (getVersion != nullptr && getVersion(&info) == 0) {
    text = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    DWORD revision = 0, size = sizeof revision, type = 0;
    if (RegQueryValueExW(key, L"UBR", nullptr, &type, reinterpret_cast<BYTE*>(&revision), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && !text.empty()) {
      text += "." + std::to_string(revision);
    }
    std::wstring name = RegistryText(key, L"ProductName");
    const std::wstring release = RegistryText(key, L"DisplayVersion");
    if (!release.empty()) name += L" " + release;
    if (!name.empty()) text += " (" + Utf8(name) + ")";
    RegCloseKey(key);
  }
  return text + (IsWow64() ? ", 64-bit" : ", 32-bit");
}

CivilTime Win32System::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace capi_install
