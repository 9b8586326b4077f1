// A tracer that writes but never binds: kept apart from the bind so that the
// offline tools link without the library services.
#include "interposer/capi_tracer.h"
#include "protocol/protocol_writer.h"

void InitTracerWriter(CapiTracer* tracer) {
  tracer->ProtocolStream = nullptr;
  tracer->ProtocolFileName = PlatformProtocolPath();
  tracer->ProtocolCursor = tracer->ProtocolBuffer;
  tracer->ProtocolBuffer[0] = '\0';
  tracer->WriteUsed = 0;
  tracer->RecordStart = 0;
  tracer->TranslateLineEnds = 1;
  PlatformLockInit(&tracer->RecordLock);
}

void InitUnboundTracer(CapiTracer* tracer, int32_t traceAll, int32_t traceData, int32_t closeProt) {
  tracer->TraceAll = traceAll;
  tracer->TraceData = traceData;
  tracer->CloseProt = closeProt;
  InitTracerWriter(tracer);
  tracer->Bound = 0;
  tracer->TargetModule = nullptr;
  tracer->WantBound = 0;
}

void FinishUnboundTracer(CapiTracer* tracer) {
  CloseProtocol(tracer);
  PlatformLockDestroy(&tracer->RecordLock);
}
