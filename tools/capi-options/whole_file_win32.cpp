#include <windows.h>

#include <algorithm>
#include <string>

#include "tools/capi-options/whole_file.h"
#include "tools/common/system_words.h"
#include "tools/common/utf8.h"

namespace capi_options {

namespace {

std::string Failure(const char* what, DWORD error) {
  return std::string(what) + ": " + tool::SystemWords(error);
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash + 1);
}

std::string Read(HANDLE file, std::vector<uint8_t>& contents) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return Failure("cannot read", GetLastError());
  auto readInto = [file](std::vector<uint8_t>& bytes, std::size_t at) -> std::string {
    while (at < bytes.size()) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
      if (!ReadFile(file, bytes.data() + at, want, &got, nullptr)) {
        return Failure("cannot read", GetLastError());
      }
      if (got == 0) break;
      at += got;
    }
    bytes.resize(at);
    return {};
  };
  return ReadWholeContents(static_cast<uint64_t>(size.QuadPart), readInto, contents);
}

// 0, or the error that stopped the writing.
DWORD WriteAll(const std::wstring& path, std::span<const uint8_t> contents) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = 0;
  std::size_t done = 0;
  while (error == 0 && done < contents.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1 << 20));
    if (!WriteFile(file, contents.data() + done, chunk, &wrote, nullptr)) error = GetLastError();
    done += wrote;
  }
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  CloseHandle(file);
  return error;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& contents) {
  const std::wstring wide = tool::Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return "a folder, not a DLL";
  }
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure("cannot read", GetLastError());
  std::string why = Read(file, contents);
  CloseHandle(file);
  return why;
}

unsigned NameCount(const std::string& path) {
  HANDLE file = CreateFileW(tool::Wide(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION facts{};
  const bool known = GetFileInformationByHandle(file, &facts);
  CloseHandle(file);
  return known && facts.nNumberOfLinks > 1 ? facts.nNumberOfLinks : 1;
}

std::string ReplaceWholeFile(const std::string& path, std::span<const uint8_t> contents) {
  const std::wstring wide = tool::Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("cannot write", GetLastError());
  if (attributes & FILE_ATTRIBUTE_READONLY) return "cannot write: the file is read-only";
  wchar_t temporary[MAX_PATH];
  if (GetTempFileNameW(FolderOf(wide).c_str(), L"cpo", 0, temporary) == 0) {
    return Failure("cannot write a temporary file beside it", GetLastError());
  }
  DWORD error = WriteAll(temporary, contents);
  // Made in the same folder, the new file inherits that folder's access rules, as a module
  // installed there does; the attributes are taken over.
  const DWORD kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (error == 0 && kept != 0 && !SetFileAttributesW(temporary, kept)) error = GetLastError();
  if (error != 0) {
    DeleteFileW(temporary);
    return Failure("cannot write", error);
  }
  // Fails, leaving the file as it was, while a process holds it without sharing deletion,
  // e.g. as a loaded module.
  if (!MoveFileExW(temporary, wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileW(temporary);
    return Failure("cannot replace it, in use or protected", error);
  }
  return {};
}

}  // namespace capi_options
