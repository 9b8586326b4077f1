// Win32 form of the underlying library's services and the tracer's heap block.
#include <windows.h>

#include <cstring>
#include <string_view>

#include "capi/module.h"
#include "platform/library.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace platform {

// A bare-name load would search the current folder and PATH, where anyone could
// plant a C2032ORG.DLL. The installation puts it beside this module.
Module* LoadTarget() {
  HMODULE self = nullptr;
  char path[MAX_PATH * 4];
  // With its NUL.
  const std::string_view name(capi::kThisModule.OriginalName.data(),
                              capi::kThisModule.OriginalName.size() + 1);
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&LoadTarget), &self)) {
    const DWORD length = GetModuleFileNameA(self, path, sizeof path);
    if (length > 0 && length < sizeof path) {
      DWORD slash = length;
      while (slash > 0 && path[slash - 1] != '\\' && path[slash - 1] != '/') --slash;
      if (slash > 0 && slash + name.size() <= sizeof path) {
        std::memcpy(path + slash, name.data(), name.size());
        HMODULE target = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (target != nullptr) return reinterpret_cast<Module*>(target);
      }
    }
  }
  return reinterpret_cast<Module*>(
      LoadLibraryExA(name.data(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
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
