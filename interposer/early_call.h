// A call that comes before the tracer is ready: while the module is still attaching, the
// original's own entry (or a library it loads) may call the module's entry points by
// name, or another thread may call in meanwhile.
#pragma once

#include <atomic>

#include "capi/entry_points.h"
#include "interposer/module_entry.h"
#include "platform/library.h"
#include "platform/platform.h"

namespace interposer {

// Passes to the original once it is loaded (and let through), else answers "not
// installed", as for a name the library lacks; never a record, and the last error as
// the call left it, or as it was when there was none. Kept out of the entry points'
// own code, which runs on every call.
template <capi::Entry E, typename... Args>
[[gnu::cold, gnu::noinline]] capi::Result EarlyCall(Args... args) {
  typename capi::EntryPoint<E>::Function target = nullptr;
  {
    platform::LastError asItWas;
    asItWas.Save();
    const CapiTracer* const made = State.TracerMade.load(std::memory_order_acquire);
    platform::Module* const original =
        made != nullptr ? made->TargetModule.load(std::memory_order_acquire) : nullptr;
    if (original != nullptr) {
      target = reinterpret_cast<typename capi::EntryPoint<E>::Function>(
          platform::Resolve(original, capi::kEntryPoints[capi::Index(E)].Name.data()));
    }
  }
  if (target == nullptr) return capi::EntryPoint<E>::Missing;
  return target(args...);
}

}  // namespace interposer
