// A loaded DLL's exports as a CAPI application resolves them: its entry points into
// capi::TargetEntryPoints, any other export by its name and function type.
#pragma once

#include <windows.h>

#include <cstring>

#include "capi/entry_points.h"

namespace support {

// The export NAME of MODULE as a function of type Fn; null when there is none.
template <typename Fn>
Fn ResolveExport(HMODULE module, const char* name) {
  const FARPROC address = GetProcAddress(module, name);
  Fn function;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

// The entry points of MODULE, null for a name it lacks.
inline capi::TargetEntryPoints ResolveEntryPoints(HMODULE module) {
  capi::TargetEntryPoints entry{};
#define CAPI_RESOLVE_EXPORT(ordinal, name, missing, parameters, arguments) \
  entry.name = ResolveExport<capi::fn::name>(module, #name);
  CAPI_ENTRY_POINTS(CAPI_RESOLVE_EXPORT)
#undef CAPI_RESOLVE_EXPORT
  return entry;
}

// Whether MODULE exports every entry point.
inline bool ExportsEveryEntryPoint(const capi::TargetEntryPoints& entry) {
  bool every = true;
#define CAPI_RESOLVED(ordinal, name, missing, parameters, arguments) \
  every = every && entry.name != nullptr;
  CAPI_ENTRY_POINTS(CAPI_RESOLVED)
#undef CAPI_RESOLVED
  return every;
}

}  // namespace support
