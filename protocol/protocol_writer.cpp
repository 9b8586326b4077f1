#include "protocol/protocol_writer.h"

#include <cstring>

namespace protocol {

namespace {

// A waiting thread's pause between two looks.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Copies text into `out`, every LF as CR LF when `translate`, as far as `room` holds
// it; `consumed` tells how much of the text went. Returns the bytes stored.
std::size_t Store(const char* text, std::size_t length, char* out, std::size_t room, bool translate,
                  std::size_t& consumed) {
  if (!translate) {
    consumed = length < room ? length : room;
    std::memcpy(out, text, consumed);
    return consumed;
  }
  std::size_t used = 0, taken = 0;
  while (taken < length) {
    const std::size_t rest = length - taken;
    const auto* lf = static_cast<const char*>(std::memchr(text + taken, '\n', rest));
    const std::size_t run = lf != nullptr ? static_cast<std::size_t>(lf - text) - taken : rest;
    const std::size_t n = run < room - used ? run : room - used;
    std::memcpy(out + used, text + taken, n);
    used += n;
    taken += n;
    if (n < run || lf == nullptr || room - used < 2) break;
    out[used++] = '\r';
    out[used++] = '\n';
    taken += 1;
  }
  consumed = taken;
  return used;
}

}  // namespace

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

void ProtocolWriter::WriteFinished() {
  const uint32_t finished = Finished.load(std::memory_order_relaxed);
  if (finished == 0) return;
  // Handed over before the write: a thread stopped inside it leaves these records
  // to the system, never to a second write at the end of the process.
  Finished.store(0, std::memory_order_seq_cst);
  if (ProtocolStream != nullptr) platform::Write(ProtocolStream, WriteBuffer, finished);
  std::memmove(WriteBuffer, WriteBuffer + finished, WriteUsed - finished);
  WriteUsed -= finished;
}

void ProtocolWriter::MakeRoom(std::size_t need) {
  if (kWriteBufferSize - WriteUsed >= need) return;
  // Whole records go first, so that a write never ends inside a record ...
  WriteFinished();
  if (kWriteBufferSize - WriteUsed >= need) return;
  // ... unless this record alone outgrows the buffer: then its start is a part. A
  // part that does not reach the file takes the rest of the record with it.
  OpenProtocolForWrite();
  if (!RecordBroken) {
    RecordBroken =
        ProtocolStream == nullptr || !platform::Write(ProtocolStream, WriteBuffer, WriteUsed);
  }
  WriteUsed = 0;
}

void ProtocolWriter::ProtAppend(const char* text, std::size_t length) {
  if (!CloseProt && ProtocolStream == nullptr) return;  // dropped
  while (length > 0) {
    MakeRoom(2);  // a translated LF
    std::size_t consumed = 0;
    WriteUsed +=
        static_cast<uint32_t>(Store(text, length, WriteBuffer + WriteUsed,
                                    kWriteBufferSize - WriteUsed, TranslateLineEnds, consumed));
    text += consumed;
    length -= consumed;
  }
}

void ProtocolWriter::AppendStored(const char* text, std::size_t length) {
  if (!CloseProt && ProtocolStream == nullptr) return;  // dropped
  while (length > 0) {
    MakeRoom(1);
    const std::size_t room = kWriteBufferSize - WriteUsed;
    const std::size_t n = length < room ? length : room;
    std::memcpy(WriteBuffer + WriteUsed, text, n);
    WriteUsed += static_cast<uint32_t>(n);
    text += n;
    length -= n;
  }
}

void ProtocolWriter::FlushRecord() {
  if (CloseProt) {
    OpenProtocolForWrite();
    if (!RecordBroken && ProtocolStream != nullptr) {
      platform::Write(ProtocolStream, WriteBuffer, WriteUsed);
    }
    WriteUsed = 0;
    CloseProtocolAfterWrite();
  } else if (RecordBroken) {
    WriteUsed = Finished.load(std::memory_order_relaxed);  // the tail of a record cut short
  } else {
    Finished.store(WriteUsed, std::memory_order_release);
  }
  RecordBroken = false;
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
  WriteFinished();
  WriteUsed = 0;
  RecordBroken = false;
  if (ProtocolStream == nullptr) return;
  platform::Close(ProtocolStream);
  ProtocolStream = nullptr;
}

void ProtocolWriter::WriteWaiting() {
  if (CloseProt || Finished.load(std::memory_order_relaxed) == 0) return;
  RecordLock.Enter();
  WriteHandedOver();
  WriteFinished();
  RecordLock.Leave();
}

// A thread that still holds the lock after the wait was stopped with it: it was
// copying a record or writing, and Finished tells what is whole and not yet written.
// The records handed over and not yet taken are whole as well.
void ProtocolWriter::Abandon() {
  const bool entered = RecordLock.EnterWithin(100);
  const uint32_t finished = Finished.load(std::memory_order_acquire);
  if (ProtocolStream != nullptr && finished != 0) {
    platform::Write(ProtocolStream, WriteBuffer, finished);
  }
  for (HandOver& slot : HandedOver) {
    Record* record = slot.Waiting.exchange(nullptr, std::memory_order_acquire);
    if (record == nullptr) continue;
    if (ProtocolStream != nullptr)
      platform::Write(ProtocolStream, record->private_, record->stored_);
    record->written_.store(true, std::memory_order_release);
  }
  Finished.store(0, std::memory_order_relaxed);
  WriteUsed = 0;
  if (ProtocolStream != nullptr) platform::Close(ProtocolStream);
  ProtocolStream = nullptr;
  CloseProt = false;  // a thread not yet stopped has its records dropped
  if (entered) RecordLock.Leave();
}

void ProtocolWriter::WriteHandedOver() {
  if (Holds != 0) return;
  for (HandOver& slot : HandedOver) {
    if (slot.Waiting.load(std::memory_order_relaxed) == nullptr) continue;
    Record* record = slot.Waiting.exchange(nullptr, std::memory_order_acquire);
    if (record == nullptr) continue;
    AppendStored(record->private_, record->stored_);
    FlushRecord();
    record->written_.store(true, std::memory_order_release);  // its thread goes on
  }
}

// The holder of the lock writes the records handed over to it. A record waits for
// that a little, then for the lock itself (its holder may be writing to the file), and
// stays handed over meanwhile, so that the end of the process finds it too.
void ProtocolWriter::Commit(Record& record) {
  if (!RecordLock.TryEnter()) {
    HandOver* slot = nullptr;
    // A slot found from where the record lies, so that threads seldom meet in one.
    const std::size_t start = reinterpret_cast<uintptr_t>(&record) / 4096 % kHandOverSlots;
    for (std::size_t i = 0; i < kHandOverSlots && slot == nullptr; ++i) {
      HandOver& candidate = HandedOver[(start + i) % kHandOverSlots];
      Record* none = nullptr;
      if (candidate.Waiting.compare_exchange_strong(none, &record, std::memory_order_release,
                                                    std::memory_order_relaxed)) {
        slot = &candidate;
      }
    }
    bool locked = false;
    for (uint32_t spin = 0; slot != nullptr && !locked && spin < kHandOverSpins; ++spin) {
      if (record.written_.load(std::memory_order_acquire)) return;
      locked = spin % 32 == 0 && RecordLock.TryEnter();
      Relax();
    }
    if (!locked) RecordLock.Enter();
    Record* mine = &record;
    if (slot != nullptr &&
        !slot->Waiting.compare_exchange_strong(mine, nullptr, std::memory_order_relaxed)) {
      RecordLock.Leave();  // the holder before wrote it
      return;
    }
  }
  AppendStored(record.private_, record.stored_);
  FlushRecord();
  WriteHandedOver();
  RecordLock.Leave();
}

ProtocolWriter::Record::~Record() {
  text_.Flush();
  if (!locked_) {
    writer_.Commit(*this);
    return;
  }
  writer_.FlushRecord();
  writer_.WriteHandedOver();
  writer_.RecordLock.Leave();
}

void ProtocolWriter::Record::Take(const char* text, std::size_t length) {
  if (!locked_) {
    std::size_t consumed = 0;
    stored_ += Store(text, length, private_ + stored_, kPrivateSize - stored_,
                     writer_.TranslateLineEnds, consumed);
    if (consumed == length) return;
    // Too long to compose on its own: from here on straight into the write buffer.
    writer_.RecordLock.Enter();
    locked_ = true;
    writer_.AppendStored(private_, stored_);
    text += consumed;
    length -= consumed;
  }
  writer_.ProtAppend(text, length);
}

}  // namespace protocol
