// With standin.cpp, a library in the original's place whose entry, while the system loads
// it, calls every entry point of the trace module by name, as a library may call
// CAPI_INSTALLED of the CAPI2032.DLL in the process; each call with zeros and nulls and
// the last error set to a value of its own.
#include <windows.h>

#include "capi/module.h"
#include "testing/support/resolve_exports.h"
#include "tests/wine_load/early_calls.h"

namespace {

EarlyCallSeen seen[capi::kEntryPointCount];

template <typename... Args>
void Call(std::size_t index, capi::Result(CAPI_CALL* entry)(Args...)) {
  if (entry == nullptr) return;
  SetLastError(kEarlyLastError + static_cast<DWORD>(index));
  const capi::Result result = entry(Args{}...);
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
  const capi::TargetEntryPoints entry = support::ResolveEntryPoints(tracer);
  std::size_t index = 0;
#define CAPI_CALL_BY_NAME(ordinal, name, missing, parameters, arguments) Call(index++, entry.name);
  CAPI_ENTRY_POINTS(CAPI_CALL_BY_NAME)
#undef CAPI_CALL_BY_NAME
  return TRUE;
}
