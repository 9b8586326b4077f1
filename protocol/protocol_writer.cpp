#include "protocol/protocol_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "protocol/text_format.h"

namespace {

constexpr std::size_t kProtocolCapacity = kProtocolBufferSize - 1;
// Every call record fits; the longest, CAPI_GET_PROFILE's, has some 240 characters.
constexpr std::size_t kStackRecordSize = 512;

// Sends WriteBuffer[0, length) to the file (or drops it when the file is closed)
// and keeps the rest.
void WritePending(CapiTracer* tracer, uint32_t length) {
  if (length == 0) return;
  if (tracer->ProtocolStream != nullptr) {
    PlatformWrite(tracer->ProtocolStream, tracer->WriteBuffer, length);
  }
  std::memmove(tracer->WriteBuffer, tracer->WriteBuffer + length, tracer->WriteUsed - length);
  tracer->WriteUsed -= length;
  tracer->RecordStart = tracer->RecordStart > length ? tracer->RecordStart - length : 0;
}

void MakeRoom(CapiTracer* tracer, std::size_t need) {
  if (kWriteBufferSize - tracer->WriteUsed >= need) return;
  // Whole records go first, so that a write never ends inside a record ...
  WritePending(tracer, tracer->RecordStart);
  if (kWriteBufferSize - tracer->WriteUsed >= need) return;
  // ... unless this record alone outgrows the buffer: then its start is a part.
  OpenProtocolForWrite(tracer);
  WritePending(tracer, tracer->WriteUsed);
}

// Appends text of the current record to the write buffer, LF stored as CR LF.
void EmitText(CapiTracer* tracer, const char* text, std::size_t length) {
  if (tracer->CloseProt == 0 && tracer->ProtocolStream == nullptr) return;  // dropped
  while (length > 0) {
    if (kWriteBufferSize - tracer->WriteUsed < 2) MakeRoom(tracer, 2);
    const std::size_t room = kWriteBufferSize - tracer->WriteUsed;
    char* out = tracer->WriteBuffer + tracer->WriteUsed;
    if (tracer->TranslateLineEnds == 0) {
      const std::size_t n = length < room ? length : room;
      std::memcpy(out, text, n);
      tracer->WriteUsed += static_cast<uint32_t>(n);
      text += n;
      length -= n;
      continue;
    }
    // At most room - 1 bytes of input, so that a translated LF always fits.
    const std::size_t take = length < room - 1 ? length : room - 1;
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', take));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - text) : take;
    std::memcpy(out, text, n);
    tracer->WriteUsed += static_cast<uint32_t>(n);
    if (lf != nullptr) {
      out[n] = '\r';
      out[n + 1] = '\n';
      tracer->WriteUsed += 2;
    }
    const std::size_t consumed = lf != nullptr ? n + 1 : n;
    text += consumed;
    length -= consumed;
  }
}

// Sends the block composed so far as a part of the record and starts again at the
// beginning of the buffer.
void SpillBlock(CapiTracer* tracer) {
  EmitText(tracer, tracer->ProtocolBuffer,
           static_cast<std::size_t>(tracer->ProtocolCursor - tracer->ProtocolBuffer));
  tracer->ProtocolCursor = tracer->ProtocolBuffer;
  tracer->ProtocolBuffer[0] = '\0';
}

void FinishRecord(CapiTracer* tracer, std::size_t length) {
  OpenProtocolForWrite(tracer);
  EmitText(tracer, tracer->ProtocolBuffer, length);
  if (tracer->CloseProt != 0) {
    WritePending(tracer, tracer->WriteUsed);
    CloseProtocolAfterWrite(tracer);
  } else {
    tracer->RecordStart = tracer->WriteUsed;
  }
}

// FormatText where it can, vsnprintf for the rest: the same text either way.
CAPI_PRINTF(3, 0) int Format(char* out, std::size_t size, const char* format, va_list args) {
  va_list fallback;
  va_copy(fallback, args);
  int n = FormatText(out, size, format, args);
  if (n == kFormatUnsupported) n = std::vsnprintf(out, size, format, fallback);
  va_end(fallback);
  return n;
}

CAPI_PRINTF(2, 0) void AppendFormatted(CapiTracer* tracer, const char* format, va_list args) {
  va_list retry;
  va_copy(retry, args);
  const std::size_t room = static_cast<std::size_t>(tracer->ProtocolBuffer + kProtocolBufferSize -
                                                    tracer->ProtocolCursor);
  const int n = Format(tracer->ProtocolCursor, room, format, args);
  if (n >= 0 && static_cast<std::size_t>(n) < room) {
    tracer->ProtocolCursor += n;
  } else if (n >= 0) {
    *tracer->ProtocolCursor = '\0';
    SpillBlock(tracer);
    const int m = Format(tracer->ProtocolCursor, kProtocolBufferSize, format, retry);
    // No piece of the module's formats is longer than the buffer; one that were
    // would be cut here.
    if (m > 0)
      tracer->ProtocolCursor +=
          static_cast<std::size_t>(m) < kProtocolCapacity ? m : kProtocolCapacity;
  } else {
    *tracer->ProtocolCursor = '\0';
  }
  va_end(retry);
}

}  // namespace

void ProtPrint(CapiTracer* tracer, const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  // Composed before the lock is taken, so that other threads wait only for the copy
  // and the write; a record too long for the stack is composed under the lock.
  char record[kStackRecordSize];
  int n = Format(record, sizeof record, format, args);
  va_end(args);
  RecordGuard guard(tracer);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof record) {
    std::memcpy(tracer->ProtocolBuffer, record, static_cast<std::size_t>(n) + 1);
  } else {
    n = Format(tracer->ProtocolBuffer, kProtocolBufferSize, format, again);
  }
  va_end(again);
  if (n < 0) tracer->ProtocolBuffer[0] = '\0';
  const std::size_t length =
      n < 0 ? 0 : (static_cast<std::size_t>(n) < kProtocolCapacity ? n : kProtocolCapacity);
  FinishRecord(tracer, length);
}

void ProtBeginBlock(CapiTracer* tracer) {
  tracer->ProtocolCursor = tracer->ProtocolBuffer;
  tracer->ProtocolBuffer[0] = '\0';
}

void ProtAppend(CapiTracer* tracer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatted(tracer, format, args);
  va_end(args);
}

void ProtAppendText(CapiTracer* tracer, const char* text, std::size_t length) {
  std::size_t room =
      static_cast<std::size_t>(tracer->ProtocolBuffer + kProtocolCapacity - tracer->ProtocolCursor);
  if (length > room) {
    SpillBlock(tracer);
    if (length > kProtocolCapacity) {
      EmitText(tracer, text, length);
      return;
    }
  }
  std::memcpy(tracer->ProtocolCursor, text, length);
  tracer->ProtocolCursor += length;
  *tracer->ProtocolCursor = '\0';
}

void FlushRecord(CapiTracer* tracer) {
  FinishRecord(tracer, std::strlen(tracer->ProtocolBuffer));
}

void OpenProtocol(CapiTracer* tracer) {
  if (tracer->ProtocolStream != nullptr) return;
  tracer->ProtocolStream = PlatformOpenAppend(tracer->ProtocolFileName);
}

void OpenProtocolForWrite(CapiTracer* tracer) {
  if (tracer->ProtocolStream != nullptr || tracer->CloseProt == 0) return;
  tracer->ProtocolStream = PlatformOpenAppend(tracer->ProtocolFileName);
}

void CloseProtocolAfterWrite(CapiTracer* tracer) {
  if (tracer->ProtocolStream == nullptr || tracer->CloseProt == 0) return;
  PlatformClose(tracer->ProtocolStream);
  tracer->ProtocolStream = nullptr;
}

void CloseProtocol(CapiTracer* tracer) {
  // Whole records only: a process that ends with ExitProcess stops its other threads
  // wherever they are, perhaps half way through a record.
  WritePending(tracer, tracer->RecordStart);
  tracer->WriteUsed = 0;
  tracer->RecordStart = 0;
  if (tracer->ProtocolStream == nullptr) return;
  PlatformClose(tracer->ProtocolStream);
  tracer->ProtocolStream = nullptr;
}
