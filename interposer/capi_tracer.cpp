#include "interposer/capi_tracer.h"

#include "interposer/option_block.h"
#include "protocol/protocol_writer.h"

const char* const kTargetEntryPointNames[kTargetEntryPointCount] = {
    "CAPI_REGISTER",        "CAPI_RELEASE",          "CAPI_PUT_MESSAGE",  "CAPI_GET_MESSAGE",
    "CAPI_WAIT_FOR_SIGNAL", "CAPI_GET_MANUFACTURER", "CAPI_GET_VERSION",  "CAPI_GET_SERIAL_NUMBER",
    "CAPI_GET_PROFILE",     "CAPI_INSTALLED",        "CAPI_MANUFACTURER",
};

namespace {

void ResolveEntryPoints(CapiTracer* tracer) {
  void* slots[kTargetEntryPointCount];
  for (std::size_t i = 0; i < kTargetEntryPointCount; ++i) {
    slots[i] = PlatformResolve(tracer->TargetModule, kTargetEntryPointNames[i]);
  }
  // The slots are stored as they come, null included.
  TargetEntryPoints& target = tracer->Target;
  target.CAPI_REGISTER = reinterpret_cast<CapiRegisterFn>(slots[0]);
  target.CAPI_RELEASE = reinterpret_cast<CapiReleaseFn>(slots[1]);
  target.CAPI_PUT_MESSAGE = reinterpret_cast<CapiPutMessageFn>(slots[2]);
  target.CAPI_GET_MESSAGE = reinterpret_cast<CapiGetMessageFn>(slots[3]);
  target.CAPI_WAIT_FOR_SIGNAL = reinterpret_cast<CapiWaitForSignalFn>(slots[4]);
  target.CAPI_GET_MANUFACTURER = reinterpret_cast<CapiGetManufacturerFn>(slots[5]);
  target.CAPI_GET_VERSION = reinterpret_cast<CapiGetVersionFn>(slots[6]);
  target.CAPI_GET_SERIAL_NUMBER = reinterpret_cast<CapiGetSerialNumberFn>(slots[7]);
  target.CAPI_GET_PROFILE = reinterpret_cast<CapiGetProfileFn>(slots[8]);
  target.CAPI_INSTALLED = reinterpret_cast<CapiInstalledFn>(slots[9]);
  target.CAPI_MANUFACTURER = reinterpret_cast<CapiManufacturerFn>(slots[10]);
}

}  // namespace

void ConstructTracer(CapiTracer* tracer, int32_t* failed) {
  tracer->TraceAll = ReadOption(OptionBlock[0]);
  tracer->TraceData = ReadOption(OptionBlock[1]);
  tracer->CloseProt = ReadOption(OptionBlock[2]);
  InitTracerWriter(tracer);
  tracer->Bound = 0;
  tracer->TargetModule = nullptr;
  tracer->WantBound = 1;
  *failed = BindTarget(tracer) != 0 ? 0 : 1;
}

void DestroyTracer(CapiTracer* tracer) {
  tracer->WantBound = 0;
  BindTarget(tracer);
  CloseProtocol(tracer);
  PlatformLockDestroy(&tracer->RecordLock);
}

void AbandonTracer(CapiTracer* tracer) {
  if (!PlatformLockEnterWithin(&tracer->RecordLock, 100)) return;
  CloseProtocol(tracer);
  tracer->CloseProt = 0;  // a thread not yet stopped has its records dropped
  PlatformLockLeave(&tracer->RecordLock);
}

int32_t BindTarget(CapiTracer* tracer) {
  if (tracer->WantBound != 0) {
    if (tracer->Bound == 1) return 1;
    tracer->TargetModule = PlatformLoadTarget();
    if (tracer->TargetModule == nullptr) return 0;
    tracer->Bound = 1;
    OpenProtocol(tracer);
    ResolveEntryPoints(tracer);
    return 1;
  }
  if (tracer->Bound == 1) {
    PlatformReleaseTarget(tracer->TargetModule);
    tracer->Bound = 0;
    CloseProtocol(tracer);
  }
  return 1;
}
