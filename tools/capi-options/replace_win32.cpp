#include <windows.h>

#include <algorithm>
#include <string>

#include "tools/capi-options/module_file.h"

namespace capi_options {

namespace {

std::string Failure(const char* what, DWORD error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return std::string(what) + ": error " + std::to_string(error);
  return std::string(what) + ": " + std::string(text, length);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + 1);
}

// 0, or the error that stopped the writing.
DWORD WriteAll(const char* path, std::span<const uint8_t> contents) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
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

std::string ReplaceModuleFile(const std::string& path, std::span<const uint8_t> contents) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("cannot write", GetLastError());
  if (attributes & FILE_ATTRIBUTE_READONLY) return "cannot write: the file is read-only";
  char temporary[MAX_PATH];
  if (GetTempFileNameA(FolderOf(path).c_str(), "cpo", 0, temporary) == 0) {
    return Failure("cannot write a temporary file beside it", GetLastError());
  }
  DWORD error = WriteAll(temporary, contents);
  // Made in the same folder, the new file inherits that folder's access rules, as a module
  // installed there does; the attributes are taken over.
  const DWORD kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (error == 0 && kept != 0 && !SetFileAttributesA(temporary, kept)) error = GetLastError();
  if (error != 0) {
    DeleteFileA(temporary);
    return Failure("cannot write", error);
  }
  // Fails, leaving the file as it was, while a process holds it without sharing deletion,
  // e.g. as a loaded module.
  if (!MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileA(temporary);
    return Failure("cannot replace it, in use or protected", error);
  }
  return {};
}

}  // namespace capi_options
