// With standin.cpp, a library in the original's place whose entry, while the system loads
// it, calls every entry point of the trace module by name, as a library may call
// CAPI_INSTALLED of the CAPI2032.DLL in the process; each call with zeros and nulls and
// the last error set to a value of its own.
#include <windows.h>

#include "capi/module.h"
#include "tests/wine_load/early_calls.h"

namespace {

EarlyCallSeen seen[capi::kEntryPointCount];

template <typename... Args>
capi::Result WithDefaults(FARPROC address) {
  capi::Result(CAPI_CALL * entry)(Args...);
  static_assert(sizeof entry == sizeof address);
  memcpy(&entry, &address, sizeof entry);
  return entry(Args{}...);
}

template <typename... Args>
void Call(HMODULE tracer, std::size_t index, capi::Result(CAPI_CALL*)(Args...)) {
  const FARPROC address = GetProcAddress(tracer, capi::kEntryPoints[index].Name.data());
  if (address == nullptr) return;
  SetLastError(kEarlyLastError + static_cast<DWORD>(index));
  const capi::Result result = WithDefaults<Args...>(address);
  seen[index] = {true, static_cast<uint32_t>(result), GetLastError()};
}

}  // namespace

extern "C" __declspec(dllexport) const EarlyCallSeen* EarlyCalls() {
  return seen;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  HMODULE tracer = GetModuleHandleA(capi::kThisModule.ModuleName.data());
  if (tracer == nullptr) return TRUE;
  std::size_t index = 0;
#define CAPI_CALL_BY_NAME(ordinal, name, missing, parameters, arguments) \
  Call(tracer, index++, capi::fn::name{});
  CAPI_ENTRY_POINTS(CAPI_CALL_BY_NAME)
#undef CAPI_CALL_BY_NAME
  return TRUE;
}
