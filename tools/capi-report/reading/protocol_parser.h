// Reads the lines of a protocol file into records, one line at a time. Never
// fails: a line that fits no record is handed on as an unparsed line.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "capi/call_records.h"
#include "tools/capi-report/reading/line_reader.h"
#include "tools/capi-report/reading/protocol_model.h"
#include "tools/capi-report/reading/text_arena.h"

namespace capi_report {

// Receives the records and the unparsed lines in the order of the file. What
// they hold is valid only during the call.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void OnRecord(const Record& record) = 0;
  virtual void OnUnparsed(const UnparsedLine& line) = 0;
  // Of a protocol read from several files: a later file begins, whose first
  // records show `start`; what came before is all of the files before it.
  virtual void OnFile(const FileStart& start) = 0;
};

// Accepts CR LF and LF line ends, records of several writers one after the other,
// a last record cut short and foreign text between records. A message block that
// lacks lines its message's layout has is incomplete.
class ProtocolParser {
 public:
  explicit ProtocolParser(RecordSink& sink);
  ~ProtocolParser();
  ProtocolParser(const ProtocolParser&) = delete;
  ProtocolParser& operator=(const ProtocolParser&) = delete;

  void Add(const Line& line);
  // Hands on what is still held; the file has ended.
  void Finish();

 private:
  // CAPI_INSTALLED's outcome may follow a few records later; the records after
  // it wait for it, at most this many, so that everything comes in file order.
  static constexpr std::size_t kHeldAtMost = 64;

  enum class Open { None, Call, Message };

  struct Held {
    Record Entry;
    UnparsedLine Line;
    bool IsRecord = false;
    bool Waiting = false;  // a call record whose outcome has not come yet
  };
  struct Waiting {
    Record* Entry;
    std::string_view Key;
  };

  std::string_view Keep(std::string_view text);
  void Unparsed(const Line& line);
  void EndRecord();
  void Emit(bool waiting);
  void Reset();
  void ReleaseFront();
  void LimitHeld();
  bool StartRecord(std::string_view line);
  void Begin(Record::Kind type, const std::optional<WriterContext>& context);
  void SetContext(Record& record, const std::optional<WriterContext>& context);
  bool StartCall(std::string_view text, const std::optional<WriterContext>& context);
  bool StartOutcome(const capi::CallRecordForm& form, std::string_view rest,
                    const std::optional<WriterContext>& context);
  bool CompleteOutcome(std::string_view line);
  static void SetOutcome(Record& record, std::string_view key, std::string_view outcome);
  bool Continue(std::string_view text);
  bool ContinueCall(std::string_view text);
  bool AbsentBytes() const;
  void ContinueQuoted(std::string_view text);
  void EndQuotedEarly();
  void FinishQuoted();
  bool ContinueMessage(std::string_view text);
  static bool OpenStruct(const MessageRecord& message);

  RecordSink& sink_;
  TextArena arena_;
  Record current_;
  uint32_t line_ = 0;
  Open open_ = Open::None;
  const capi::CallRecordForm* form_ = nullptr;  // of the open call record
  std::size_t nextLine_ = 0;                    // its line to come
  bool labelTaken_ = false;                     // of a Bytes line: "Key:" has come
  bool quoted_ = false;
  std::string quotedText_;
  std::deque<Held> held_;
  std::deque<Waiting> waiting_;
};

}  // namespace capi_report
