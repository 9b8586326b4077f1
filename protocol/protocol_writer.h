// Composing records in the tracer's ProtocolBuffer and appending them to the
// protocol file under the CloseProt policy.
#pragma once

#include <cstddef>

#include "interposer/capi_tracer.h"

#if defined(__GNUC__)
#define CAPI_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define CAPI_PRINTF(fmt, args)
#endif

// One whole record: formats at the start of the ProtocolBuffer, then FlushRecord.
// Leaves the ProtocolCursor where it was.
void ProtPrint(CapiTracer* tracer, const char* format, ...) CAPI_PRINTF(2, 3);

// Starts a message block: empty text, the cursor at the first character.
void ProtBeginBlock(CapiTracer* tracer);
// Appends formatted text at the ProtocolCursor and moves the cursor to its end.
// A piece that does not fit behind the text so far sends that text to the file as
// the first part of the same record and is composed at the start of the buffer.
void ProtAppend(CapiTracer* tracer, const char* format, ...) CAPI_PRINTF(2, 3);
// The same for text that needs no formatting.
void ProtAppendText(CapiTracer* tracer, const char* text, std::size_t length);

// Writes the buffer's text as (the end of) one record under the open/close policy.
void FlushRecord(CapiTracer* tracer);

void OpenProtocol(CapiTracer* tracer);
void OpenProtocolForWrite(CapiTracer* tracer);
void CloseProtocolAfterWrite(CapiTracer* tracer);
// Writes out the records still waiting in the write buffer, then closes the file.
void CloseProtocol(CapiTracer* tracer);

// Holds the tracer's record lock for one scope: from the start of composing a
// record until it has been written. The lock is recursive.
class RecordGuard {
 public:
  explicit RecordGuard(CapiTracer* tracer) : tracer_(tracer) {
    PlatformLockEnter(&tracer_->RecordLock);
  }
  ~RecordGuard() { PlatformLockLeave(&tracer_->RecordLock); }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;

 private:
  CapiTracer* tracer_;
};
