// Win32 form of the underlying library's services and the tracer's heap block.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "capi/module.h"
#include "platform/library.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace platform {

namespace {

// capi::kThisModule.OriginalName, wide.
constexpr wchar_t kTargetName[] = L"C" CAPI_MODULE_NUMBER "ORG.DLL";
constexpr DWORD kPathLength = MAX_PATH * 4;

// The full path of `name` in this module's own folder, by the wide-character calls so
// that a folder of any name works; false when this module's path is not known.
bool BesideThisModule(const wchar_t* name, wchar_t (&path)[kPathLength]) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&BesideThisModule), &self)) {
    return false;
  }
  const DWORD length = GetModuleFileNameW(self, path, kPathLength);
  if (length == 0 || length >= kPathLength) return false;
  DWORD slash = length;
  while (slash > 0 && path[slash - 1] != L'\\' && path[slash - 1] != L'/') --slash;
  const std::size_t size = std::wcslen(name) + 1;
  if (slash == 0 || slash + size > kPathLength) return false;
  std::memcpy(path + slash, name, size * sizeof(wchar_t));
  return true;
}

// True only when the system says that there is no file of that name.
bool Missing(const wchar_t* path) {
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// The one place that decides which library the module forwards to. The installation
// puts C2032ORG.DLL beside this module, and only that file is loaded, by its full
// path; if it is there but fails to load, the attachment is refused. Only with no such
// file there is the system's safe search asked (never the current folder or PATH,
// where anyone could plant a C2032ORG.DLL).
Module* LoadTarget() {
  wchar_t path[kPathLength];
  if (!BesideThisModule(kTargetName, path)) return nullptr;
  if (!Missing(path)) {
    return reinterpret_cast<Module*>(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
  return reinterpret_cast<Module*>(
      LoadLibraryExW(kTargetName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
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
