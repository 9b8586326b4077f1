#include "protocol/protocol_writer.h"

#include <cstring>

namespace protocol {

ProtocolWriter::ProtocolWriter(const char* path, bool closeProt)
    : ProtocolFileName(path),
      CloseProt(closeProt),
      TranslateLineEnds(true),
      ProtocolStream(nullptr) {}

ProtocolWriter::ProtocolWriter(platform::File* file, bool translateLineEnds)
    : ProtocolFileName(nullptr),
      CloseProt(false),
      TranslateLineEnds(translateLineEnds),
      ProtocolStream(file) {}

ProtocolWriter::~ProtocolWriter() {
  CloseProtocol();
}

// Sends WriteBuffer[0, length) to the file (or drops it when the file is closed)
// and keeps the rest.
void ProtocolWriter::WritePending(uint32_t length) {
  if (length == 0) return;
  if (ProtocolStream != nullptr) platform::Write(ProtocolStream, WriteBuffer, length);
  std::memmove(WriteBuffer, WriteBuffer + length, WriteUsed - length);
  WriteUsed -= length;
  RecordStart = RecordStart > length ? RecordStart - length : 0;
}

void ProtocolWriter::MakeRoom(std::size_t need) {
  if (kWriteBufferSize - WriteUsed >= need) return;
  // Whole records go first, so that a write never ends inside a record ...
  WritePending(RecordStart);
  if (kWriteBufferSize - WriteUsed >= need) return;
  // ... unless this record alone outgrows the buffer: then its start is a part.
  OpenProtocolForWrite();
  WritePending(WriteUsed);
}

void ProtocolWriter::ProtAppend(const char* text, std::size_t length) {
  if (!CloseProt && ProtocolStream == nullptr) return;  // dropped
  while (length > 0) {
    if (kWriteBufferSize - WriteUsed < 2) MakeRoom(2);
    const std::size_t room = kWriteBufferSize - WriteUsed;
    char* out = WriteBuffer + WriteUsed;
    if (!TranslateLineEnds) {
      const std::size_t n = length < room ? length : room;
      std::memcpy(out, text, n);
      WriteUsed += static_cast<uint32_t>(n);
      text += n;
      length -= n;
      continue;
    }
    // At most room - 1 bytes of input, so that a translated LF always fits.
    const std::size_t take = length < room - 1 ? length : room - 1;
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', take));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - text) : take;
    std::memcpy(out, text, n);
    WriteUsed += static_cast<uint32_t>(n);
    if (lf != nullptr) {
      out[n] = '\r';
      out[n + 1] = '\n';
      WriteUsed += 2;
    }
    const std::size_t consumed = lf != nullptr ? n + 1 : n;
    text += consumed;
    length -= consumed;
  }
}

void ProtocolWriter::AppendStored(const char* text, std::size_t length) {
  if (!CloseProt && ProtocolStream == nullptr) return;  // dropped
  while (length > 0) {
    if (WriteUsed == kWriteBufferSize) MakeRoom(1);
    const std::size_t room = kWriteBufferSize - WriteUsed;
    const std::size_t n = length < room ? length : room;
    std::memcpy(WriteBuffer + WriteUsed, text, n);
    WriteUsed += static_cast<uint32_t>(n);
    text += n;
    length -= n;
  }
}

void ProtocolWriter::FlushRecord() {
  OpenProtocolForWrite();
  if (CloseProt) {
    WritePending(WriteUsed);
    CloseProtocolAfterWrite();
  } else {
    RecordStart = WriteUsed;
  }
}

void ProtocolWriter::OpenProtocol() {
  if (ProtocolStream != nullptr) return;
  ProtocolStream = platform::OpenAppend(ProtocolFileName);
}

void ProtocolWriter::OpenProtocolForWrite() {
  if (ProtocolStream != nullptr || !CloseProt) return;
  ProtocolStream = platform::OpenAppend(ProtocolFileName);
}

void ProtocolWriter::CloseProtocolAfterWrite() {
  if (ProtocolStream == nullptr || !CloseProt) return;
  platform::Close(ProtocolStream);
  ProtocolStream = nullptr;
}

void ProtocolWriter::CloseProtocol() {
  // Whole records only: a process that ends with ExitProcess stops its other threads
  // wherever they are, perhaps half way through a record.
  WritePending(RecordStart);
  WriteUsed = 0;
  RecordStart = 0;
  if (ProtocolStream == nullptr) return;
  platform::Close(ProtocolStream);
  ProtocolStream = nullptr;
}

void ProtocolWriter::Abandon() {
  if (!RecordLock.EnterWithin(100)) return;
  CloseProtocol();
  CloseProt = false;  // a thread not yet stopped has its records dropped
  RecordLock.Leave();
}

ProtocolWriter::Record::~Record() {
  text_.Flush();
  if (!locked_) writer_.RecordLock.Enter();
  writer_.FlushRecord();
  writer_.RecordLock.Leave();
}

// With the lock free the text goes straight to the write buffer. While another
// thread holds it, the line ends are translated meanwhile, so that this record holds
// the lock only for the copy.
void ProtocolWriter::Record::Take(const char* text, std::size_t length) {
  if (!locked_ && writer_.RecordLock.TryEnter()) locked_ = true;
  if (locked_ || !writer_.TranslateLineEnds) {
    Lock();
    writer_.ProtAppend(text, length);
    return;
  }
  while (length > 0) {
    // Every LF becomes CR LF: twice the input at most.
    const std::size_t take = length < TextBuilder::kCapacity ? length : TextBuilder::kCapacity;
    char* out = stored_;
    for (std::size_t i = 0; i < take;) {
      const char* lf = static_cast<const char*>(std::memchr(text + i, '\n', take - i));
      const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - text) - i : take - i;
      std::memcpy(out, text + i, n);
      out += n;
      i += n;
      if (lf != nullptr) {
        *out++ = '\r';
        *out++ = '\n';
        i += 1;
      }
    }
    Lock();
    writer_.AppendStored(stored_, static_cast<std::size_t>(out - stored_));
    text += take;
    length -= take;
  }
}

void ProtocolWriter::Record::Lock() {
  if (locked_) return;
  writer_.RecordLock.Enter();
  locked_ = true;
}

}  // namespace protocol
