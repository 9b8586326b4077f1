// The module's life in the process: the one tracer, made at the first process
// attachment and destroyed at the last detachment.
#pragma once

#include <cstdint>

#include "interposer/capi_tracer.h"

namespace interposer {

// Module-wide state, changed only by the module entry.
extern CapiTracer* TracerInstance;
extern void* TracerBlock;   // the heap block that holds the tracer
extern bool TracerCreated;  // a tracer is made at most once in the life of the module
extern uint32_t AttachCount;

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

}  // namespace interposer
