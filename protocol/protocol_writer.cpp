#include "protocol/protocol_writer.h"

#include <cstring>

#include "protocol/record_context.h"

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

// A slot's word: its state in the low part, its turn above.
constexpr uint32_t kStates = 4;

ProtocolWriter::ProtocolWriter(const char* path, const WriterSettings& settings)
    : ProtocolFileName(path),
      CloseProt(settings.CloseProt),
      TranslateLineEnds(true),
      NameWriters(settings.NameWriters),
      LimitBytes(settings.RotatedPath != nullptr ? settings.LimitBytes : 0),
      RotatedPath(settings.RotatedPath),
      RecordLock(settings.LockBoundMs),
      ProtocolStream(nullptr) {}

ProtocolWriter::ProtocolWriter(platform::File* file, bool translateLineEnds)
    : ProtocolFileName(nullptr),
      CloseProt(false),
      TranslateLineEnds(translateLineEnds),
      NameWriters(false),
      LimitBytes(0),
      RotatedPath(nullptr),
      RecordLock(kLockBoundMs),
      ProtocolStream(file) {}

ProtocolWriter::~ProtocolWriter() {
  CloseProtocol();
}

std::size_t ProtocolWriter::ComposeLostNote(uint32_t count, char (&out)[kLostNoteSize]) const {
  struct Into final : TextSink {
    Into(char* at, bool translate) : At(at), Translate(translate) {}
    void Take(const char* text, std::size_t length) override {
      std::size_t consumed = 0;
      Used += Store(text, length, At + Used, kLostNoteSize - Used, Translate, consumed);
    }
    char* At;
    bool Translate;
    std::size_t Used = 0;
  } into(out, TranslateLineEnds);
  TextBuilder note(into);
  note.Put("\n[");
  note.Decimal(count);
  note.Put(" records lost]");
  if (NameWriters) PutContext(note, ThisThread());
  note.Put('\n');
  note.Flush();
  return into.Used;
}

void ProtocolWriter::NoteLost() {
  if (Lost.load(std::memory_order_relaxed) == 0) return;
  if (!CloseProt && ProtocolStream == nullptr) return;  // kept until the file opens
  const uint32_t count = Lost.exchange(0, std::memory_order_relaxed);
  if (count == 0) return;
  char note[kLostNoteSize];
  AppendStored(note, ComposeLostNote(count, note));
  FinishedLost += count;
  Finished.store(WriteUsed, std::memory_order_release);
}

void ProtocolWriter::WriteFinished() {
  const uint32_t finished = Finished.load(std::memory_order_relaxed);
  if (finished == 0) return;
  // In flight, no longer finished: the end of the process decides from the file's size
  // whether a thread stopped inside the write left them there.
  KeepUnderLimit(finished);
  InFlightRecords = FinishedRecords + FinishedLost;
  SizeBeforeWrite = ProtocolStream != nullptr ? platform::SizeOf(ProtocolStream) : 0;
  InFlight.store(finished, std::memory_order_seq_cst);
  Finished.store(0, std::memory_order_seq_cst);
  const bool written =
      ProtocolStream != nullptr && platform::Write(ProtocolStream, WriteBuffer, finished);
  InFlight.store(0, std::memory_order_seq_cst);
  if (!written) CountLost(FinishedRecords + FinishedLost);
  FinishedRecords = 0;
  FinishedLost = 0;
  std::memmove(WriteBuffer, WriteBuffer + finished, WriteUsed - finished);
  WriteUsed -= finished;
}

void ProtocolWriter::MakeRoom(std::size_t need) {
  if (kWriteBufferSize - WriteUsed >= need) return;
  // Whole records go first, so that a write never ends inside a record ...
  OpenProtocolForWrite();
  WriteFinished();
  if (kWriteBufferSize - WriteUsed >= need) return;
  // ... unless this record alone outgrows the buffer: then its start is a part. A
  // part that does not reach the file takes the rest of the record with it.
  if (!RecordBroken) {
    KeepUnderLimit(WriteUsed);
    RecordBroken =
        ProtocolStream == nullptr || !platform::Write(ProtocolStream, WriteBuffer, WriteUsed);
    WritingParts = true;
  }
  WriteUsed = 0;
}

void ProtocolWriter::KeepUnderLimit(std::size_t length) {
  if (LimitBytes == 0 || WritingParts || ProtocolStream == nullptr) return;
  if (!CloseProt && !platform::IsFileAt(ProtocolStream, ProtocolFileName)) Reopen();
  if (ProtocolStream == nullptr) return;
  const uint64_t size = platform::SizeOf(ProtocolStream);
  if (size == 0 || size + length <= LimitBytes) return;
  // Refused, the file grows on, unless another process renamed it first.
  if (platform::RenameOpen(ProtocolStream, ProtocolFileName, RotatedPath) ||
      !platform::IsFileAt(ProtocolStream, ProtocolFileName)) {
    Reopen();
  }
}

void ProtocolWriter::Reopen() {
  platform::Close(ProtocolStream);
  ProtocolStream = platform::OpenAppend(ProtocolFileName, true);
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
    // With the count of lost records before it, if one waits.
    if (!RecordBroken) KeepUnderLimit(WriteUsed);
    const bool written = !RecordBroken && ProtocolStream != nullptr &&
                         platform::Write(ProtocolStream, WriteBuffer, WriteUsed);
    if (!written) CountLost(1 + FinishedLost);
    FinishedLost = 0;
    Finished.store(0, std::memory_order_relaxed);
    WriteUsed = 0;
    CloseProtocolAfterWrite();
  } else if (RecordBroken || ProtocolStream == nullptr) {
    WriteUsed = Finished.load(std::memory_order_relaxed);  // the tail of a record cut short
    CountLost(1);
  } else {
    FinishedRecords += 1;
    Finished.store(WriteUsed, std::memory_order_release);
    if (WritingParts) WriteFinished();  // the tail goes where the parts went
  }
  RecordBroken = false;
  WritingParts = false;
}

void ProtocolWriter::OpenProtocol() {
  if (ProtocolStream != nullptr) return;
  ProtocolStream = platform::OpenAppend(ProtocolFileName, LimitBytes != 0);
}

void ProtocolWriter::OpenProtocolForWrite() {
  if (ProtocolStream != nullptr || !CloseProt) return;
  ProtocolStream = platform::OpenAppend(ProtocolFileName, LimitBytes != 0);
}

void ProtocolWriter::CloseProtocolAfterWrite() {
  if (ProtocolStream == nullptr || !CloseProt) return;
  platform::Close(ProtocolStream);
  ProtocolStream = nullptr;
}

void ProtocolWriter::CloseProtocol() {
  if (Lost.load(std::memory_order_relaxed) != 0) {
    OpenProtocolForWrite();
    NoteLost();
  }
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
  if (CloseProt) return;
  if (Finished.load(std::memory_order_relaxed) == 0 && Lost.load(std::memory_order_relaxed) == 0) {
    return;
  }
  if (!EnterLock()) return;
  if (ProtocolStream == nullptr) {
    const uint32_t now = platform::TickCount();
    if (now - LastOpenTry >= 1000) {
      LastOpenTry = now;
      OpenProtocol();
    }
  }
  WriteHandedOver();
  NoteLost();
  WriteFinished();
  RecordLock.Leave();
}

// A thread that still holds the lock after the wait was stopped with it: it was
// copying a record or writing, and Finished tells what is whole and not yet written.
// The records handed over and not yet taken are whole as well.
void ProtocolWriter::Abandon() {
  // No file is opened now: that takes the heap, which a stopped thread may hold. With
  // CloseProt the records handed over are dropped.
  const bool entered = RecordLock.EnterWithin(100);
  SettleInFlight();
  const uint32_t finished = Finished.load(std::memory_order_acquire);
  if (ProtocolStream != nullptr && finished != 0) {
    platform::Write(ProtocolStream, WriteBuffer, finished);
  }
  for (HandOver& slot : HandedOver) {
    uint32_t word = slot.Word.load(std::memory_order_acquire);
    if (word % kStates != HandOver::kWaiting ||
        !slot.Word.compare_exchange_strong(word, word - HandOver::kWaiting + HandOver::kTaken,
                                           std::memory_order_acquire)) {
      continue;
    }
    if (ProtocolStream != nullptr) platform::Write(ProtocolStream, slot.Text, slot.Length);
  }
  const uint32_t lost = Lost.exchange(0, std::memory_order_relaxed);
  if (ProtocolStream != nullptr && lost != 0) {
    char note[kLostNoteSize];
    platform::Write(ProtocolStream, note, ComposeLostNote(lost, note));
  }
  Finished.store(0, std::memory_order_relaxed);
  WriteUsed = 0;
  if (ProtocolStream != nullptr) platform::Close(ProtocolStream);
  ProtocolStream = nullptr;
  CloseProt = false;  // a thread not yet stopped has its records dropped
  if (entered) RecordLock.Leave();
}

bool ProtocolWriter::EnterLock() {
  switch (RecordLock.Enter()) {
    case platform::Lock::Entered::kYes:
      return true;
    case platform::Lock::Entered::kFromEndedHolder:
      RecoverFromEndedHolder();
      return true;
    case platform::Lock::Entered::kNo:
      break;
  }
  return false;
}

// A write that a stopped thread was making: not begun when the file is as it was before
// it (then it is made now), made when the file has grown by it; otherwise it cannot be
// told, and its records count as lost.
void ProtocolWriter::SettleInFlight() {
  const uint32_t inFlight = InFlight.load(std::memory_order_acquire);
  if (inFlight == 0) return;
  const uint64_t size = ProtocolStream != nullptr ? platform::SizeOf(ProtocolStream) : 0;
  if (ProtocolStream != nullptr && size == SizeBeforeWrite) {
    if (!platform::Write(ProtocolStream, WriteBuffer, inFlight)) CountLost(InFlightRecords);
  } else if (ProtocolStream == nullptr || size < SizeBeforeWrite + inFlight) {
    CountLost(InFlightRecords);
  }
  InFlight.store(0, std::memory_order_relaxed);
}

void ProtocolWriter::RecoverFromEndedHolder() {
  SettleInFlight();
  WriteUsed = Finished.load(std::memory_order_relaxed);
  if (WriteUsed == 0) FinishedRecords = FinishedLost = 0;
  RecordBroken = false;
  // With CloseProt the holder may have closed the file already: its handle is never used
  // again (it may belong to another file by now), and one left open is the price.
  if (CloseProt) ProtocolStream = nullptr;
  for (HandOver& slot : HandedOver) {
    const uint32_t word = slot.Word.load(std::memory_order_relaxed);
    if (word % kStates == HandOver::kTaken) {
      slot.Word.store(word - HandOver::kTaken + HandOver::kWaiting, std::memory_order_relaxed);
    }
  }
  CountLost(1);  // what the holder was copying
}

void ProtocolWriter::WriteHandedOver() {
  for (HandOver& slot : HandedOver) {
    uint32_t word = slot.Word.load(std::memory_order_relaxed);
    if (word % kStates != HandOver::kWaiting) continue;
    if (!slot.Word.compare_exchange_strong(word, word - HandOver::kWaiting + HandOver::kTaken,
                                           std::memory_order_acquire)) {
      continue;
    }
    NoteLost();
    AppendStored(slot.Text, slot.Length);
    FlushRecord();
    // The next turn: its thread goes on.
    slot.Word.store((word / kStates + 1) * kStates + HandOver::kFree, std::memory_order_release);
  }
}

// The holder of the lock writes the records handed over to it. A record waits for
// that a little, then for the lock itself (its holder may be writing to the file), and
// stays handed over meanwhile, so that the end of the process finds it too.
void ProtocolWriter::Commit(Record& record) {
  if (!RecordLock.TryEnter()) {
    HandOver* slot = nullptr;
    uint32_t turn = 0;
    // A slot found from where the record lies, so that threads seldom meet in one.
    const std::size_t start = reinterpret_cast<uintptr_t>(&record) / 4096 % kHandOverSlots;
    for (std::size_t i = 0; i < kHandOverSlots && slot == nullptr; ++i) {
      HandOver& candidate = HandedOver[(start + i) % kHandOverSlots];
      uint32_t word = candidate.Word.load(std::memory_order_relaxed);
      if (word % kStates == HandOver::kFree &&
          candidate.Word.compare_exchange_strong(word, word - HandOver::kFree + HandOver::kFilling,
                                                 std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
        slot = &candidate;
        turn = word / kStates;
      }
    }
    bool locked = false;
    if (slot != nullptr) {
      std::memcpy(slot->Text, record.private_, record.stored_);
      slot->Length = static_cast<uint32_t>(record.stored_);
      slot->Word.store(turn * kStates + HandOver::kWaiting, std::memory_order_release);
      for (uint32_t spin = 0; !locked && spin < kHandOverSpins; ++spin) {
        if (slot->Word.load(std::memory_order_acquire) / kStates != turn) return;  // written
        locked = spin % 32 == 0 && RecordLock.TryEnter();
        Relax();
      }
    }
    const bool entered = locked || EnterLock();
    uint32_t waiting = turn * kStates + HandOver::kWaiting;
    const bool mine = slot == nullptr || slot->Word.compare_exchange_strong(
                                             waiting, (turn + 1) * kStates + HandOver::kFree,
                                             std::memory_order_acquire);
    if (!entered) {
      if (mine) CountLost(1);  // else the holder has it
      return;
    }
    if (!mine) {
      RecordLock.Leave();  // the holder before wrote it
      return;
    }
  }
  NoteLost();
  AppendStored(record.private_, record.stored_);
  FlushRecord();
  WriteHandedOver();
  RecordLock.Leave();
}

ProtocolWriter::Record::~Record() {
  text_.Flush();
  if (dropped_) {
    writer_.CountLost(1);
    return;
  }
  if (!locked_) {
    writer_.Commit(*this);
    return;
  }
  writer_.FlushRecord();
  writer_.WriteHandedOver();
  writer_.RecordLock.Leave();
}

void ProtocolWriter::Record::Take(const char* text, std::size_t length) {
  if (dropped_) return;
  if (!locked_) {
    std::size_t consumed = 0;
    stored_ += Store(text, length, private_ + stored_, kPrivateSize - stored_,
                     writer_.TranslateLineEnds, consumed);
    if (consumed == length) return;
    // Too long to compose on its own: from here on straight into the write buffer.
    if (!writer_.EnterLock()) {
      dropped_ = true;
      return;
    }
    locked_ = true;
    writer_.NoteLost();
    writer_.AppendStored(private_, stored_);
    text += consumed;
    length -= consumed;
  }
  writer_.ProtAppend(text, length);
}

}  // namespace protocol
