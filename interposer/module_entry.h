// The module's life in the process: the one tracer, made at the first process
// attachment and destroyed at the last detachment.
#pragma once

#include <atomic>
#include <cstdint>

#include "interposer/capi_tracer.h"

namespace interposer {

// The module-wide state, changed only by the module entry.
struct ModuleState {
  // The tracer for the entry points, published once it is bound and its entry points
  // resolved: null before (a call then is an early one, interposer/early_call.h), after a
  // refused attachment and after the last detachment.
  std::atomic<CapiTracer*> TracerInstance{nullptr};
  // The tracer from its making to its destruction, bound or not.
  std::atomic<CapiTracer*> TracerMade{nullptr};
  void* TracerBlock = nullptr;  // the heap block that holds the tracer
  bool TracerCreated = false;   // a tracer is made at most once in the life of the module
  uint32_t AttachCount = 0;
};
extern ModuleState State;

// Back to the state of a module just loaded, for the tests and benchmarks, which attach the
// one module of their process many times: every attachment left is detached, and a tracer
// that the end of a process left behind is destroyed and its block freed, as the system
// would reclaim them.
void ResetModuleState();

// Reasons of the module entry notification.
enum Reason : uint32_t {
  kProcessDetach = 0,
  kProcessAttach = 1,
  kThreadAttach = 2,
  kThreadDetach = 3,
};

// The platform-independent body of DllMain: false refuses a process attachment.
// processEnding: the detachment comes from the end of the process, not from an unload.
bool ModuleEntry(uint32_t reason, bool processEnding = false);

// What every entry point reads first: the tracer once it is ready, else null.
inline CapiTracer* ReadyTracer() {
  return State.TracerInstance.load(std::memory_order_acquire);
}

}  // namespace interposer
