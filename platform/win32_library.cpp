// Win32 form of the underlying library's services and the tracer's heap block.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "capi/module.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "platform/trace_module_search.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace platform {

namespace {

// capi::kThisModule.OriginalName and LibraryName, wide.
constexpr wchar_t kTargetName[] = L"C" CAPI_MODULE_NUMBER "ORG.DLL";
constexpr wchar_t kLibraryName[] = L"CAPI" CAPI_MODULE_NUMBER ".DLL";
constexpr DWORD kPathLength = MAX_PATH * 4;

// This module's handle; null when the system cannot tell it.
HMODULE ThisModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &self);
  return self;
}

// The full path of `name` in the folder of `self`, by the wide-character calls so that a
// folder of any name works; false when the path is not known, or when this module bears
// that name itself: a copy of it under the original's name would forward to itself.
bool BesideThisModule(HMODULE self, const wchar_t* name, wchar_t (&path)[kPathLength]) {
  const DWORD length = GetModuleFileNameW(self, path, kPathLength);
  if (length == 0 || length >= kPathLength) return false;
  DWORD slash = length;
  while (slash > 0 && path[slash - 1] != L'\\' && path[slash - 1] != L'/') --slash;
  const std::size_t size = std::wcslen(name) + 1;
  if (slash == 0 || slash + size > kPathLength) return false;
  if (CompareStringOrdinal(path + slash, -1, name, -1, TRUE) == CSTR_EQUAL) return false;
  std::memcpy(path + slash, name, size * sizeof(wchar_t));
  return true;
}

// The full path of `name` in the system folder of this process's width: SysWOW64 for a
// 32-bit process on 64-bit Windows. The folder is named as it is, so that no file
// system redirection (which a thread may have turned off) decides it.
bool InSystemFolder(const wchar_t* name, wchar_t (&path)[kPathLength]) {
  UINT length = 0;
#if !defined(_WIN64)
  length = GetSystemWow64DirectoryW(path, kPathLength);  // 0 on 32-bit Windows
#endif
  if (length == 0) length = GetSystemDirectoryW(path, kPathLength);
  const std::size_t size = std::wcslen(name) + 1;
  if (length == 0 || length + 1 + size > kPathLength) return false;
  path[length] = L'\\';
  std::memcpy(path + length + 1, name, size * sizeof(wchar_t));
  return true;
}

// The installed library itself, unless it is a copy of this module: then (or when its
// file cannot be read) nothing is loaded. The file stays open, shared for reading only,
// until it is loaded, so that the file judged is the file loaded.
HMODULE LoadInstalledLibrary(std::span<const std::string_view> ownMarkers) {
  wchar_t path[kPathLength];
  if (!InSystemFolder(kLibraryName, path)) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const LibraryKind kind =
      KindOfLibrary(ownMarkers, [file](uint8_t* into, std::size_t most) -> long {
        DWORD got = 0;
        if (!ReadFile(file, into, static_cast<DWORD>(most), &got, nullptr)) return -1;
        return static_cast<long>(got);
      });
  HMODULE library = nullptr;
  if (kind == LibraryKind::kOther) {
    library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  CloseHandle(file);
  return library;
}

// True only when the system says that there is no file of that name.
bool Missing(const wchar_t* path) {
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Whether [from, to) of this process holds none of the option records, read through the
// copy that fails cleanly.
bool MemoryLacksRecords(std::span<const std::string_view> ownMarkers, const uint8_t* from,
                        const uint8_t* to) {
  const LibraryKind kind =
      KindOfLibrary(ownMarkers, [&from, to](uint8_t* into, std::size_t most) -> long {
        const std::size_t size = std::min(most, static_cast<std::size_t>(to - from));
        if (!ReadMemory(from, size, into)) return -1;
        from += size;
        return static_cast<long>(size);
      });
  return kind == LibraryKind::kOther;
}

// Whether a loaded library may be forwarded to: neither this module itself (the loader
// hands this module back for a hard or a symbolic link to its file, whatever the name)
// nor another trace module that loaded (one of another build or release: its image holds
// the option records). Every readable part of the image is read; one that cannot be read
// counts against it.
bool Forwardable(HMODULE library, HMODULE self, std::span<const std::string_view> ownMarkers) {
  if (library == self) return false;
  const auto* base = reinterpret_cast<const uint8_t*>(library);
  MEMORY_BASIC_INFORMATION region;
  for (const uint8_t* at = base;
       VirtualQuery(at, &region, sizeof region) == sizeof region && region.AllocationBase == base;
       at += region.RegionSize) {
    if (Readable(at, region.RegionSize) &&
        !MemoryLacksRecords(ownMarkers, at, at + region.RegionSize)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The one place that decides which library the module forwards to. The installation
// puts C2032ORG.DLL beside this module, and only that file is loaded, by its full
// path; if it is there but fails to load, the attachment is refused. Only with no such
// file there is the system's safe search asked (never the current folder or PATH,
// where anyone could plant a C2032ORG.DLL): it finds the one of a module installed in
// the system folder, so that a copy beside an application does not trace the calls a
// second time through it. With none, a copy beside an application forwards to the
// installed CAPI2032.DLL of the system folder, by its full path. No copy of this module
// is ever bound: one named C2032ORG.DLL refuses itself, the system's CAPI2032.DLL is
// read first, and whatever was loaded, by any of the three ways, is let go again when
// it is this module or another trace module.
Module* LoadTarget(std::span<const std::string_view> ownMarkers) {
  const HMODULE self = ThisModule();
  wchar_t path[kPathLength];
  if (self == nullptr || !BesideThisModule(self, kTargetName, path)) return nullptr;
  HMODULE library = nullptr;
  if (!Missing(path)) {
    library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  } else {
    library = LoadLibraryExW(kTargetName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr) library = LoadInstalledLibrary(ownMarkers);
  }
  if (library != nullptr && !Forwardable(library, self, ownMarkers)) {
    FreeLibrary(library);
    library = nullptr;
  }
  return reinterpret_cast<Module*>(library);
}

void* Resolve(Module* module, const char* name) {
  FARPROC function = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
  void* address;
  static_assert(sizeof address == sizeof function);
  std::memcpy(&address, &function, sizeof address);
  return address;
}

void ReleaseTarget(Module* module) {
  FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* Allocate(std::size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}
void Free(void* block) {
  HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace platform
