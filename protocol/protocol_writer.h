// Appending records to the protocol file under the CloseProt policy: every record
// whole, the file shared by every thread of the process and by other processes.
#pragma once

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
  // records reach it in blocks of whole records and at CloseProtocol.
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
  // The process is ending and its other threads were stopped wherever they were,
  // perhaps inside a record: writes the whole records if no thread holds the record
  // lock, closes the file, and drops whatever comes after.
  void Abandon();
  bool IsOpen() const { return ProtocolStream != nullptr; }

  class Record;
  class Hold;

 private:
  // A piece of the record being composed: to the write buffer, LF as CR LF where
  // the file wants it.
  void ProtAppend(const char* text, std::size_t length);
  // The same for text whose line ends are already as the file wants them.
  void AppendStored(const char* text, std::size_t length);
  // The record is complete: written under the open/close policy.
  void FlushRecord();
  void OpenProtocolForWrite();
  void CloseProtocolAfterWrite();
  void WritePending(uint32_t length);
  void MakeRoom(std::size_t need);

  // Set once; read by the holder of the record lock.
  const char* ProtocolFileName;
  bool CloseProt;
  bool TranslateLineEnds;
  // Threads waiting for the record lock watch it: what every call reads and what
  // the holder writes for each record stay off its cache lines.
  [[maybe_unused]] char BeforeLock[kCacheLine];
  // Held from the first piece of a record until it is written (and closed).
  platform::Lock RecordLock;
  [[maybe_unused]] char AfterLock[kCacheLine];
  platform::File* ProtocolStream;  // null while the file is closed
  // Text bound for the file, line ends already translated. WriteBuffer[0, RecordStart)
  // holds whole records; [RecordStart, WriteUsed) the record being written.
  uint32_t WriteUsed = 0;
  uint32_t RecordStart = 0;
  char WriteBuffer[kWriteBufferSize];
};

// Composes one record and commits it when the scope ends. The text is composed on
// the caller's stack, so that other threads wait only while it is copied and
// written: the record lock is taken when the composed text first fills the builder's
// buffer, or at the end.
class ProtocolWriter::Record final : TextSink {
 public:
  explicit Record(ProtocolWriter& writer) : writer_(writer), text_(*this) {}
  ~Record();
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  TextBuilder& Text() { return text_; }

 private:
  void Take(const char* text, std::size_t length) override;
  void Lock();

  ProtocolWriter& writer_;
  bool locked_ = false;
  TextBuilder text_;
  char stored_[2 * TextBuilder::kCapacity];
};

// Holds the record lock over several records, so that no other record comes between
// them. The lock is recursive.
class ProtocolWriter::Hold {
 public:
  explicit Hold(ProtocolWriter& writer) : writer_(writer) { writer_.RecordLock.Enter(); }
  ~Hold() { writer_.RecordLock.Leave(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  ProtocolWriter& writer_;
};

}  // namespace protocol
