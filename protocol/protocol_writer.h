// Appending records to the protocol file under the CloseProt policy: every record
// whole, the file shared by every thread of the process and by other processes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "protocol/text_builder.h"

namespace protocol {

// Whole records gather here before they reach the file, so that every write holds
// only whole records (several processes may append to one file).
inline constexpr std::size_t kWriteBufferSize = 64 * 1024;
inline constexpr std::size_t kCacheLine = 64;
// The longest a record waits for the record lock while its holder lives on: then it is
// dropped and counted, so that no call of the application waits longer on the module.
inline constexpr uint32_t kLockBoundMs = 5000;

struct WriterSettings {
  // The file is closed after every record and opened again for the next one; otherwise
  // it stays open and records reach it in blocks of whole records, when the application
  // waits and at CloseProtocol.
  bool CloseProt = false;
  // The writer's own records (the count of lost records) name their process and thread.
  bool NameWriters = false;
  uint32_t LockBoundMs = kLockBoundMs;
  // 0: the file only grows. Otherwise a write of records that would take the file past
  // this size first renames it to RotatedPath (replacing the one there) and begins a new
  // file; a record is never split between the two, and a file that cannot be renamed
  // grows on.
  uint64_t LimitBytes = 0;
  const char* RotatedPath = nullptr;
};

class ProtocolWriter {
 public:
  // The protocol file at `path`, opened by OpenProtocol.
  ProtocolWriter(const char* path, const WriterSettings& settings);
  // A file already open (the offline tools' standard output); every LF is stored as
  // CR LF only when `translateLineEnds` says so.
  ProtocolWriter(platform::File* file, bool translateLineEnds);
  ~ProtocolWriter();
  ProtocolWriter(const ProtocolWriter&) = delete;
  ProtocolWriter& operator=(const ProtocolWriter&) = delete;

  // Opens the file if it is not open, whatever CloseProt says.
  void OpenProtocol();
  // Writes out the whole records still waiting, then closes the file.
  void CloseProtocol();
  // The application has nothing to do: the whole records waiting in the write buffer
  // go to the file now, and a file that could not be opened is tried again (at most
  // once a second). No write when none waits.
  void WriteWaiting();
  // The process is ending and its other threads were stopped wherever they were,
  // perhaps inside a record: writes every record that was finished, closes the file,
  // and drops whatever comes after.
  void Abandon();
  bool IsOpen() const { return protocol_stream_ != nullptr; }

  class Record;

 private:
  // Text for the record being copied, LF as CR LF where the file wants it.
  void ProtAppend(const char* text, std::size_t length);
  // The same for text whose line ends are already as the file wants them.
  void ProtAppendStored(const char* text, std::size_t length);
  // With the lock held, before a record is copied: the count of the records lost since
  // the last one written goes first, as a record of its own.
  void NoteLost();
  // The record is copied: written under the open/close policy.
  void FlushRecord();
  void OpenProtocolForWrite();
  void CloseProtocolAfterWrite();
  // Hands the whole records to the file and moves the record being copied to the
  // front of the buffer.
  void WriteFinished();
  // Room for `need` more bytes of the record being copied.
  void MakeRoom(std::size_t need);
  // Before a write of `length` bytes of whole records (or the first part of a long one):
  // under a limit, the file that another process renamed left for the new one, and the
  // file renamed when the write would take it past the limit.
  void KeepUnderLimit(std::size_t length);
  void Reopen();
  // Takes the record lock within its bound; false when the record is to be dropped.
  bool EnterLock();
  // The lock was taken from a holder that ended inside it: what it was copying is
  // dropped, and the records handed over to it are written by the next holder.
  void RecoverFromEndedHolder();
  // The write of whole records that a stopped holder was making, made or counted lost.
  void SettleInFlight();
  // A record composed whole on its own: copied and written by this thread, or, while
  // another thread holds the lock, handed over to that one to copy and write.
  void Commit(Record& record);
  // With the lock held: copies and writes the records handed over meanwhile.
  void WriteHandedOver();
  void CountLost(uint32_t records) { lost_.fetch_add(records, std::memory_order_relaxed); }
  // "\n[N records lost]", with the writer's context if it names it, as stored.
  static constexpr std::size_t kLostNoteSize = 96;
  std::size_t ComposeLostNote(uint32_t count, char (&out)[kLostNoteSize]) const;

  // Set once; read by the holder of the record lock.
  const char* protocol_file_name_;
  bool close_prot_;
  bool translate_line_ends_;
  bool name_writers_;
  uint64_t limit_bytes_;
  const char* rotated_path_;
  // Threads waiting for the record lock watch it: what every call reads and what
  // the holder writes for each record stay off its cache lines.
  [[maybe_unused]] char before_lock_[kCacheLine];
  // Held while a record is copied into the write buffer and written.
  platform::Lock record_lock_;
  [[maybe_unused]] char after_lock_[kCacheLine];
  platform::File* protocol_stream_;  // null while the file is closed
  // write_buffer_[0, finished_) holds whole records waiting for the file (CloseProt 0);
  // [finished_, write_used_) the record being copied. finished_ is set once a record is
  // complete and cleared before whole records are handed to the file, so that the end
  // of the process finds in it what is finished and not yet written, whatever the
  // holder of the lock was doing when it was stopped.
  std::atomic<uint32_t> finished_{0};
  uint32_t write_used_ = 0;
  // While whole records are being written: how many bytes (at the front of the buffer),
  // the records they stand for and the file's size before, so that the end of the
  // process can tell whether a thread stopped inside that write left them in the file.
  std::atomic<uint32_t> in_flight_{0};
  uint32_t in_flight_records_ = 0;
  uint64_t size_before_write_ = 0;
  // What [0, finished_) stands for: the records in it, and the records that the counts
  // of lost records in it report; lost too when its write fails.
  uint32_t finished_records_ = 0;
  uint32_t finished_lost_ = 0;
  // A part of the record being copied did not reach the file: the rest is dropped.
  bool record_broken_ = false;
  // Parts of the record being copied are in the file: the rest goes to the same file.
  bool writing_parts_ = false;
  // Records dropped and not yet reported in the file.
  std::atomic<uint32_t> lost_{0};
  uint32_t last_open_try_ = 0;  // tick of the last try to open a file that would not open
  // Records whose threads found the lock held wait here, copied, for its holder to write
  // them, so that the lock changes hands less often than records are written. A slot's
  // word holds its state in the low bits and its turn above them; the turn moves on when
  // its record is written or taken back, which tells the waiting thread. The copy belongs
  // to the writer: a waiting thread that is terminated leaves nothing behind that
  // another thread would read.
  static constexpr std::size_t kHandOverSlots = 16;
  static constexpr uint32_t kHandOverSpins = 4000;
  static constexpr std::size_t kHandOverText = 4096;
  struct alignas(kCacheLine) HandOver {
    enum State : uint32_t { kFree, kFilling, kWaiting, kTaken, kStates = 4 };
    std::atomic<uint32_t> Word{kFree};
    uint32_t Length = 0;
    char Text[kHandOverText];
  };
  HandOver handed_over_[kHandOverSlots];
  char write_buffer_[kWriteBufferSize];
};

// Composes one record and commits it when the scope ends. The text is composed on
// the caller's stack, line ends translated, so that the record lock is held only to
// copy it into the write buffer and write it. A record longer than kPrivateSize takes
// the lock when it outgrows that and goes on straight into the write buffer.
class ProtocolWriter::Record final : TextSink {
 public:
  static constexpr std::size_t kPrivateSize = kHandOverText;

  explicit Record(ProtocolWriter& writer) : writer_(writer), text_(*this) {}
  ~Record();
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  TextBuilder& Text() { return text_; }

 private:
  void Take(const char* text, std::size_t length) override;

  friend class ProtocolWriter;

  ProtocolWriter& writer_;
  bool locked_ = false;
  bool dropped_ = false;    // the lock was not to be had for its long text
  std::size_t stored_ = 0;  // of private_
  TextBuilder text_;
  char private_[kPrivateSize];
};

}  // namespace protocol
