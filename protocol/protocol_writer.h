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

class ProtocolWriter {
 public:
  // The protocol file at `path`, opened by OpenProtocol. closeProt: the file is closed
  // after every record and opened again for the next one; otherwise it stays open and
  // records reach it in blocks of whole records, when the application waits and at
  // CloseProtocol.
  ProtocolWriter(const char* path, bool closeProt);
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
  // go to the file now. No write when none waits.
  void WriteWaiting();
  // The process is ending and its other threads were stopped wherever they were,
  // perhaps inside a record: writes every record that was finished, closes the file,
  // and drops whatever comes after.
  void Abandon();
  bool IsOpen() const { return ProtocolStream != nullptr; }

  class Record;
  class Hold;

 private:
  // Text for the record being copied, LF as CR LF where the file wants it.
  void ProtAppend(const char* text, std::size_t length);
  // The same for text whose line ends are already as the file wants them.
  void AppendStored(const char* text, std::size_t length);
  // The record is copied: written under the open/close policy.
  void FlushRecord();
  void OpenProtocolForWrite();
  void CloseProtocolAfterWrite();
  // Hands the whole records to the file and moves the record being copied to the
  // front of the buffer.
  void WriteFinished();
  // Room for `need` more bytes of the record being copied.
  void MakeRoom(std::size_t need);
  // A record composed whole on its own: copied and written by this thread, or, while
  // another thread holds the lock, handed over to that one to copy and write.
  void Commit(Record& record);
  // With the lock held: copies and writes the records handed over meanwhile, unless
  // a Hold keeps them out.
  void WriteHandedOver();

  // Set once; read by the holder of the record lock.
  const char* ProtocolFileName;
  bool CloseProt;
  bool TranslateLineEnds;
  // Threads waiting for the record lock watch it: what every call reads and what
  // the holder writes for each record stay off its cache lines.
  [[maybe_unused]] char BeforeLock[kCacheLine];
  // Held while a record is copied into the write buffer and written.
  platform::Lock RecordLock;
  [[maybe_unused]] char AfterLock[kCacheLine];
  platform::File* ProtocolStream;  // null while the file is closed
  // WriteBuffer[0, Finished) holds whole records waiting for the file (CloseProt 0);
  // [Finished, WriteUsed) the record being copied. Finished is set once a record is
  // complete and cleared before whole records are handed to the file, so that the end
  // of the process finds in it what is finished and not yet written, whatever the
  // holder of the lock was doing when it was stopped.
  std::atomic<uint32_t> Finished{0};
  uint32_t WriteUsed = 0;
  // A part of the record being copied did not reach the file: the rest is dropped.
  bool RecordBroken = false;
  // Holds of the lock over several records, which no other record may come between.
  uint32_t Holds = 0;
  // Records whose threads found the lock held wait here for its holder to write them,
  // so that the lock changes hands less often than records are written.
  static constexpr std::size_t kHandOverSlots = 16;
  static constexpr uint32_t kHandOverSpins = 4000;
  struct alignas(kCacheLine) HandOver {
    std::atomic<Record*> Waiting{nullptr};
  };
  HandOver HandedOver[kHandOverSlots];
  char WriteBuffer[kWriteBufferSize];
};

// Composes one record and commits it when the scope ends. The text is composed on
// the caller's stack, line ends translated, so that the record lock is held only to
// copy it into the write buffer and write it. A record longer than kPrivateSize takes
// the lock when it outgrows that and goes on straight into the write buffer.
class ProtocolWriter::Record final : TextSink {
 public:
  static constexpr std::size_t kPrivateSize = 4096;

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
  std::size_t stored_ = 0;            // of private_
  std::atomic<bool> written_{false};  // by the thread that held the lock
  TextBuilder text_;
  char private_[kPrivateSize];
};

// Holds the record lock over several records, so that no other record comes between
// them. The lock is recursive.
class ProtocolWriter::Hold {
 public:
  explicit Hold(ProtocolWriter& writer) : writer_(writer) {
    writer_.RecordLock.Enter();
    writer_.Holds += 1;
  }
  ~Hold() {
    if (--writer_.Holds == 0) writer_.WriteHandedOver();
    writer_.RecordLock.Leave();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  ProtocolWriter& writer_;
};

}  // namespace protocol
