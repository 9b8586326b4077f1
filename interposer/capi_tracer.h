// The one object of the module: options, the binding to the underlying library,
// the protocol file and the buffers in which records are composed and written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// Signatures of the eleven CAPI 2.0 entry points; every argument is 32 bits on Win32.
using CapiRegisterFn = uint32_t(CAPI_CALL*)(uint32_t MessageBufferSize,
                                            uint32_t maxLogicalConnection, uint32_t maxBDataBlocks,
                                            uint32_t maxBDataLen, uint32_t* pApplID);
using CapiReleaseFn = uint32_t(CAPI_CALL*)(uint32_t ApplID);
using CapiPutMessageFn = uint32_t(CAPI_CALL*)(uint32_t ApplID, void* pCAPIMessage);
using CapiGetMessageFn = uint32_t(CAPI_CALL*)(uint32_t ApplID, void** ppCAPIMessage);
using CapiWaitForSignalFn = uint32_t(CAPI_CALL*)(uint32_t ApplID);
using CapiGetManufacturerFn = uint32_t(CAPI_CALL*)(char* szBuffer);
using CapiGetVersionFn = uint32_t(CAPI_CALL*)(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                              uint32_t* pManufacturerMajor,
                                              uint32_t* pManufacturerMinor);
using CapiGetSerialNumberFn = uint32_t(CAPI_CALL*)(char* szBuffer);
using CapiGetProfileFn = uint32_t(CAPI_CALL*)(void* pBuffer, uint32_t CtrlNr);
using CapiInstalledFn = uint32_t(CAPI_CALL*)();
using CapiManufacturerFn = uint32_t(CAPI_CALL*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

// In the order of the export ordinals 1 to 10 and 99.
struct TargetEntryPoints {
  CapiRegisterFn CAPI_REGISTER;
  CapiReleaseFn CAPI_RELEASE;
  CapiPutMessageFn CAPI_PUT_MESSAGE;
  CapiGetMessageFn CAPI_GET_MESSAGE;
  CapiWaitForSignalFn CAPI_WAIT_FOR_SIGNAL;
  CapiGetManufacturerFn CAPI_GET_MANUFACTURER;
  CapiGetVersionFn CAPI_GET_VERSION;
  CapiGetSerialNumberFn CAPI_GET_SERIAL_NUMBER;
  CapiGetProfileFn CAPI_GET_PROFILE;
  CapiInstalledFn CAPI_INSTALLED;
  CapiManufacturerFn CAPI_MANUFACTURER;
};

constexpr std::size_t kTargetEntryPointCount = 11;
extern const char* const kTargetEntryPointNames[kTargetEntryPointCount];

// One record or message block holds at most 9215 characters and its NUL; longer
// ones are written in parts as they are composed.
constexpr std::size_t kProtocolBufferSize = 9216;
// Whole records gather here before they reach the file, so that every write holds
// only whole records (several processes may append to one file).
constexpr std::size_t kWriteBufferSize = 64 * 1024;

struct CapiTracer {
  TargetEntryPoints Target;  // valid only while Bound is 1
  int32_t TraceAll;
  int32_t TraceData;
  int32_t CloseProt;
  PlatformFile* ProtocolStream;  // null while the protocol file is closed
  const char* ProtocolFileName;
  uint32_t WantBound;
  uint32_t Bound;
  PlatformModule* TargetModule;  // meaningful only while Bound is 1
  char ProtocolBuffer[kProtocolBufferSize];
  char* ProtocolCursor;

  // Held from the start of composing a record until it is written (and closed).
  PlatformLock RecordLock;
  // Text bound for the file, line ends already translated. WriteBuffer[0, RecordStart)
  // holds whole records; [RecordStart, WriteUsed) the record being written.
  char WriteBuffer[kWriteBufferSize];
  uint32_t WriteUsed;
  uint32_t RecordStart;
  // 1: every LF is stored as CR LF (the protocol file). Only the offline tools clear it.
  uint32_t TranslateLineEnds;
};

// Construction reads the options and binds; *failed is 1 when the underlying
// library could not be loaded. The object always exists afterwards.
void ConstructTracer(CapiTracer* tracer, int32_t* failed);
void DestroyTracer(CapiTracer* tracer);
// The process is ending and its other threads were stopped wherever they were,
// perhaps inside a record or the heap: writes the whole records if no thread holds
// the record lock, closes the file, and leaves the rest to the system.
void AbandonTracer(CapiTracer* tracer);
// Binds or unbinds according to WantBound: 1 on success or nothing to do, 0 when
// the underlying library could not be loaded.
int32_t BindTarget(CapiTracer* tracer);
// The writer's part of construction: file closed, buffers empty, lock ready.
void InitTracerWriter(CapiTracer* tracer);
// Prepares the writer of a tracer that is never bound (offline tools, tests):
// options given, file closed, buffers empty.
void InitUnboundTracer(CapiTracer* tracer, int32_t traceAll, int32_t traceData, int32_t closeProt);
void FinishUnboundTracer(CapiTracer* tracer);

// Module-wide state, changed only by the module entry.
extern CapiTracer* TracerInstance;
extern uint32_t TracerCreated;
extern uint32_t AttachCount;

// Reasons of the module entry notification.
enum : uint32_t {
  kProcessDetach = 0,
  kProcessAttach = 1,
  kThreadAttach = 2,
  kThreadDetach = 3,
};
// The platform-independent body of DllMain: 1 accepts, 0 refuses a process attachment.
// processEnding: the detachment comes from the end of the process, not from an unload.
int32_t ModuleEntry(uint32_t reason, bool processEnding = false);
