#include "protocol/protocol_writer.h"

#include <cstring>

#include "protocol/record_context.h"
#include "protocol/text_form.h"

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
    : protocol_file_name_(path),
      close_prot_(settings.CloseProt),
      translate_line_ends_(true),
      name_writers_(settings.NameWriters),
      limit_bytes_(settings.RotatedPath != nullptr ? settings.LimitBytes : 0),
      rotated_path_(settings.RotatedPath),
      record_lock_(settings.LockBoundMs),
      protocol_stream_(nullptr) {}

ProtocolWriter::ProtocolWriter(platform::File* file, bool translateLineEnds)
    : protocol_file_name_(nullptr),
      close_prot_(false),
      translate_line_ends_(translateLineEnds),
      name_writers_(false),
      limit_bytes_(0),
      rotated_path_(nullptr),
      record_lock_(kLockBoundMs),
      protocol_stream_(file) {}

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
  } into(out, translate_line_ends_);
  TextBuilder note(into);
  note.Put('\n');
  note.Put(text_form::kLostOpen);
  note.Decimal(count);
  note.Put(text_form::kLostEnd);
  if (name_writers_) PutContext(note, ThisThread());
  note.Put('\n');
  note.Flush();
  return into.Used;
}

void ProtocolWriter::NoteLost() {
  if (lost_.load(std::memory_order_relaxed) == 0) return;
  if (!close_prot_ && protocol_stream_ == nullptr) return;  // kept until the file opens
  const uint32_t count = lost_.exchange(0, std::memory_order_relaxed);
  if (count == 0) return;
  char note[kLostNoteSize];
  ProtAppendStored(note, ComposeLostNote(count, note));
  finished_lost_ += count;
  finished_.store(write_used_, std::memory_order_release);
}

void ProtocolWriter::WriteFinished() {
  const uint32_t finished = finished_.load(std::memory_order_relaxed);
  if (finished == 0) return;
  // In flight, no longer finished: the end of the process decides from the file's size
  // whether a thread stopped inside the write left them there.
  KeepUnderLimit(finished);
  in_flight_records_ = finished_records_ + finished_lost_;
  size_before_write_ = protocol_stream_ != nullptr ? platform::SizeOf(protocol_stream_) : 0;
  in_flight_.store(finished, std::memory_order_seq_cst);
  finished_.store(0, std::memory_order_seq_cst);
  const bool written =
      protocol_stream_ != nullptr && platform::Write(protocol_stream_, write_buffer_, finished);
  in_flight_.store(0, std::memory_order_seq_cst);
  if (!written) CountLost(finished_records_ + finished_lost_);
  finished_records_ = 0;
  finished_lost_ = 0;
  std::memmove(write_buffer_, write_buffer_ + finished, write_used_ - finished);
  write_used_ -= finished;
}

void ProtocolWriter::MakeRoom(std::size_t need) {
  if (kWriteBufferSize - write_used_ >= need) return;
  // Whole records go first, so that a write never ends inside a record ...
  OpenProtocolForWrite();
  WriteFinished();
  if (kWriteBufferSize - write_used_ >= need) return;
  // ... unless this record alone outgrows the buffer: then its start is a part. A
  // part that does not reach the file takes the rest of the record with it.
  if (!record_broken_) {
    KeepUnderLimit(write_used_);
    record_broken_ = protocol_stream_ == nullptr ||
                     !platform::Write(protocol_stream_, write_buffer_, write_used_);
    writing_parts_ = true;
  }
  write_used_ = 0;
}

void ProtocolWriter::KeepUnderLimit(std::size_t length) {
  if (limit_bytes_ == 0 || writing_parts_ || protocol_stream_ == nullptr) return;
  if (!close_prot_ && !platform::IsFileAt(protocol_stream_, protocol_file_name_)) Reopen();
  if (protocol_stream_ == nullptr) return;
  const uint64_t size = platform::SizeOf(protocol_stream_);
  if (size == 0 || size + length <= limit_bytes_) return;
  // Refused, the file grows on, unless another process renamed it first.
  if (platform::RenameOpen(protocol_stream_, protocol_file_name_, rotated_path_) ||
      !platform::IsFileAt(protocol_stream_, protocol_file_name_)) {
    Reopen();
  }
}

void ProtocolWriter::Reopen() {
  platform::Close(protocol_stream_);
  protocol_stream_ = platform::OpenAppend(protocol_file_name_, true);
}

void ProtocolWriter::ProtAppend(const char* text, std::size_t length) {
  if (!close_prot_ && protocol_stream_ == nullptr) return;  // dropped
  while (length > 0) {
    MakeRoom(2);  // a translated LF
    std::size_t consumed = 0;
    write_used_ += static_cast<uint32_t>(Store(text, length, write_buffer_ + write_used_,
                                               kWriteBufferSize - write_used_, translate_line_ends_,
                                               consumed));
    text += consumed;
    length -= consumed;
  }
}

void ProtocolWriter::ProtAppendStored(const char* text, std::size_t length) {
  if (!close_prot_ && protocol_stream_ == nullptr) return;  // dropped
  while (length > 0) {
    MakeRoom(1);
    const std::size_t room = kWriteBufferSize - write_used_;
    const std::size_t n = length < room ? length : room;
    std::memcpy(write_buffer_ + write_used_, text, n);
    write_used_ += static_cast<uint32_t>(n);
    text += n;
    length -= n;
  }
}

void ProtocolWriter::FlushRecord() {
  if (close_prot_) {
    OpenProtocolForWrite();
    // With the count of lost records before it, if one waits.
    if (!record_broken_) KeepUnderLimit(write_used_);
    const bool written = !record_broken_ && protocol_stream_ != nullptr &&
                         platform::Write(protocol_stream_, write_buffer_, write_used_);
    if (!written) CountLost(1 + finished_lost_);
    finished_lost_ = 0;
    finished_.store(0, std::memory_order_relaxed);
    write_used_ = 0;
    CloseProtocolAfterWrite();
  } else if (record_broken_ || protocol_stream_ == nullptr) {
    write_used_ = finished_.load(std::memory_order_relaxed);  // the tail of a record cut short
    CountLost(1);
  } else {
    finished_records_ += 1;
    finished_.store(write_used_, std::memory_order_release);
    if (writing_parts_) WriteFinished();  // the tail goes where the parts went
  }
  record_broken_ = false;
  writing_parts_ = false;
}

void ProtocolWriter::OpenProtocol() {
  if (protocol_stream_ != nullptr) return;
  protocol_stream_ = platform::OpenAppend(protocol_file_name_, limit_bytes_ != 0);
}

void ProtocolWriter::OpenProtocolForWrite() {
  if (protocol_stream_ != nullptr || !close_prot_) return;
  protocol_stream_ = platform::OpenAppend(protocol_file_name_, limit_bytes_ != 0);
}

void ProtocolWriter::CloseProtocolAfterWrite() {
  if (protocol_stream_ == nullptr || !close_prot_) return;
  platform::Close(protocol_stream_);
  protocol_stream_ = nullptr;
}

void ProtocolWriter::CloseProtocol() {
  if (lost_.load(std::memory_order_relaxed) != 0) {
    OpenProtocolForWrite();
    NoteLost();
  }
  // Whole records only: a process that ends with ExitProcess stops its other threads
  // wherever they are, perhaps half way through a record.
  WriteFinished();
  write_used_ = 0;
  record_broken_ = false;
  if (protocol_stream_ == nullptr) return;
  platform::Close(protocol_stream_);
  protocol_stream_ = nullptr;
}

void ProtocolWriter::WriteWaiting() {
  if (close_prot_) return;
  if (finished_.load(std::memory_order_relaxed) == 0 &&
      lost_.load(std::memory_order_relaxed) == 0) {
    return;
  }
  if (!EnterLock()) return;
  if (protocol_stream_ == nullptr) {
    const uint32_t now = platform::TickCount();
    if (now - last_open_try_ >= 1000) {
      last_open_try_ = now;
      OpenProtocol();
    }
  }
  WriteHandedOver();
  NoteLost();
  WriteFinished();
  record_lock_.Leave();
}

// A thread that still holds the lock after the wait was stopped with it: it was
// copying a record or writing, and finished_ tells what is whole and not yet written.
// The records handed over and not yet taken are whole as well.
void ProtocolWriter::Abandon() {
  // No file is opened now: that takes the heap, which a stopped thread may hold. With
  // CloseProt the records handed over are dropped.
  const bool entered = record_lock_.EnterWithin(100);
  SettleInFlight();
  const uint32_t finished = finished_.load(std::memory_order_acquire);
  if (protocol_stream_ != nullptr && finished != 0) {
    platform::Write(protocol_stream_, write_buffer_, finished);
  }
  for (HandOver& slot : handed_over_) {
    uint32_t word = slot.Word.load(std::memory_order_acquire);
    if (word % kStates != HandOver::kWaiting ||
        !slot.Word.compare_exchange_strong(word, word - HandOver::kWaiting + HandOver::kTaken,
                                           std::memory_order_acquire)) {
      continue;
    }
    if (protocol_stream_ != nullptr) platform::Write(protocol_stream_, slot.Text, slot.Length);
  }
  const uint32_t lost = lost_.exchange(0, std::memory_order_relaxed);
  if (protocol_stream_ != nullptr && lost != 0) {
    char note[kLostNoteSize];
    platform::Write(protocol_stream_, note, ComposeLostNote(lost, note));
  }
  finished_.store(0, std::memory_order_relaxed);
  write_used_ = 0;
  if (protocol_stream_ != nullptr) platform::Close(protocol_stream_);
  protocol_stream_ = nullptr;
  close_prot_ = false;  // a thread not yet stopped has its records dropped
  if (entered) record_lock_.Leave();
}

bool ProtocolWriter::EnterLock() {
  switch (record_lock_.Enter()) {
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
  const uint32_t inFlight = in_flight_.load(std::memory_order_acquire);
  if (inFlight == 0) return;
  const uint64_t size = protocol_stream_ != nullptr ? platform::SizeOf(protocol_stream_) : 0;
  if (protocol_stream_ != nullptr && size == size_before_write_) {
    if (!platform::Write(protocol_stream_, write_buffer_, inFlight)) CountLost(in_flight_records_);
  } else if (protocol_stream_ == nullptr || size < size_before_write_ + inFlight) {
    CountLost(in_flight_records_);
  }
  in_flight_.store(0, std::memory_order_relaxed);
}

void ProtocolWriter::RecoverFromEndedHolder() {
  SettleInFlight();
  write_used_ = finished_.load(std::memory_order_relaxed);
  if (write_used_ == 0) finished_records_ = finished_lost_ = 0;
  record_broken_ = false;
  // With CloseProt the holder may have closed the file already: its handle is never used
  // again (it may belong to another file by now), and one left open is the price.
  if (close_prot_) protocol_stream_ = nullptr;
  for (HandOver& slot : handed_over_) {
    const uint32_t word = slot.Word.load(std::memory_order_relaxed);
    if (word % kStates == HandOver::kTaken) {
      slot.Word.store(word - HandOver::kTaken + HandOver::kWaiting, std::memory_order_relaxed);
    }
  }
  CountLost(1);  // what the holder was copying
}

void ProtocolWriter::WriteHandedOver() {
  for (HandOver& slot : handed_over_) {
    uint32_t word = slot.Word.load(std::memory_order_relaxed);
    if (word % kStates != HandOver::kWaiting) continue;
    if (!slot.Word.compare_exchange_strong(word, word - HandOver::kWaiting + HandOver::kTaken,
                                           std::memory_order_acquire)) {
      continue;
    }
    NoteLost();
    ProtAppendStored(slot.Text, slot.Length);
    FlushRecord();
    // The next turn: its thread goes on.
    slot.Word.store((word / kStates + 1) * kStates + HandOver::kFree, std::memory_order_release);
  }
}

// The holder of the lock writes the records handed over to it. A record waits for
// that a little, then for the lock itself (its holder may be writing to the file), and
// stays handed over meanwhile, so that the end of the process finds it too.
void ProtocolWriter::Commit(Record& record) {
  if (!record_lock_.TryEnter()) {
    HandOver* slot = nullptr;
    uint32_t turn = 0;
    // A slot found from where the record lies, so that threads seldom meet in one.
    const std::size_t start = reinterpret_cast<uintptr_t>(&record) / 4096 % kHandOverSlots;
    for (std::size_t i = 0; i < kHandOverSlots && slot == nullptr; ++i) {
      HandOver& candidate = handed_over_[(start + i) % kHandOverSlots];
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
        locked = spin % 32 == 0 && record_lock_.TryEnter();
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
      record_lock_.Leave();  // the holder before wrote it
      return;
    }
  }
  NoteLost();
  ProtAppendStored(record.private_, record.stored_);
  FlushRecord();
  WriteHandedOver();
  record_lock_.Leave();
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
  writer_.record_lock_.Leave();
}

void ProtocolWriter::Record::Take(const char* text, std::size_t length) {
  if (dropped_) return;
  if (!locked_) {
    std::size_t consumed = 0;
    stored_ += Store(text, length, private_ + stored_, kPrivateSize - stored_,
                     writer_.translate_line_ends_, consumed);
    if (consumed == length) return;
    // Too long to compose on its own: from here on straight into the write buffer.
    if (!writer_.EnterLock()) {
      dropped_ = true;
      return;
    }
    locked_ = true;
    writer_.NoteLost();
    writer_.ProtAppendStored(private_, stored_);
    text += consumed;
    length -= consumed;
  }
  writer_.ProtAppend(text, length);
}

}  // namespace protocol
