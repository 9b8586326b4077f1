// What the report shows beyond the records themselves, gathered in one pass over
// the records: runs, applications, counts, problems, connections, pairs of
// messages and the explained values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/capi-report/model/b_protocol_text.h"
#include "tools/capi-report/model/call_outcome.h"
#include "tools/capi-report/model/readouts.h"
#include "tools/capi-report/page/page_layout.h"
#include "tools/capi-report/reading/protocol_files.h"
#include "tools/capi-report/reading/protocol_model.h"

namespace capi_report {

enum class Severity : uint8_t { Warning, Error };

enum class ProblemKind : uint8_t {
  Unanswered,   // an IND without its RESP
  Unconfirmed,  // a REQ without its CONF
  Late,         // an answer that came too late
  Result,       // a call result other than 0 (and not one of the routine two)
  Info,         // a CONF with an Info other than 0
  Disconnect,   // DISCONNECT_IND or DISCONNECT_B3_IND not cleared normally
  Unknown,      // a message the decoder does not know
  Cut,          // a message that ends before its parameters ([missing] or [cut])
  Unreadable,   // a data block the module could not read
  Incomplete,   // a record that ends before all its lines
  Unparsed,     // a line of no record
  State,        // a message that the state of its PLCI or NCCI does not allow
  Data,         // a DATA_B3_REQ beyond what the registration allows, or with a handle in use
  Ended,        // a process that wrote no more with calls up or ApplIDs registered
  Lost,         // records the module could not write
};

// The kind's name in the JSON and on the page.
std::string_view KindName(ProblemKind kind);

struct ProblemKindText {
  ProblemKind Kind;
  std::string_view Name;   // as KindName
  std::string_view Title;  // heading the page's list of them
};
// Every kind, in the order the page lists them.
std::span<const ProblemKindText> ProblemKinds();

// Whether a message goes from the application to CAPI: a REQ or a RESP, known or
// not ("UNKNOWN_0x14_0x80").
bool TowardsCapi(std::string_view messageName);
std::string_view SeverityName(Severity severity);

struct Problem {
  uint32_t Entry = 0;  // the record's or the line's place among the entries
  uint32_t Line = 0;
  Severity Level = Severity::Error;
  ProblemKind Kind = ProblemKind::Result;
  std::string Text;
  uint32_t Name = 0;   // the entry's name, as EntryFacts::Name
  uint32_t Group = 0;  // index into ReportModel::ProblemGroups
};

// The problems of one kind, severity and text shape (the text with its decimal
// numbers left out: lines, times, counts).
struct ProblemGroup {
  ProblemKind Kind = ProblemKind::Result;
  Severity Level = Severity::Error;
  std::string Text;  // of the first
  uint32_t Count = 0;
  uint32_t FirstEntry = 0, FirstLine = 0, LastLine = 0;
};

// What the report knows of an entry (a record or an unparsed line) as it comes;
// some of it changes later (see Patch).
// Flags are page::EntryFlag bits; a call record has NoTime: its time is that of
// the message before it.
struct EntryFacts {
  uint32_t Name = 0;  // index into ReportModel::Names; 0 for an unparsed line
  uint32_t ApplId = page::NoApplId::Value;
  uint8_t Flags = 0;
  uint32_t Connection = 0;  // index into ReportModel::Connections + 1; 0 for none
  uint32_t Time = 0;        // hundredths of a second, as the message blocks count
  int32_t Partner = 0;      // the request this answers: its entry minus this one; 0 none
  uint32_t Run = 0;         // index into ReportModel::Runs
  // With the writer's context: its process and thread (0 for none), and the time
  // of day in milliseconds + 1 (0 for none).
  uint32_t Process = 0;
  uint32_t Thread = 0;
  uint32_t Clock = 0;
};

// A change to an entry's facts learnt after the entry: a problem found later.
struct Patch {
  uint32_t Entry = 0;
  uint8_t Flags = 0;  // added to the entry's flags
};

// A run of DATA_B3 messages of one connection, one after the other in it.
struct DataFold {
  uint32_t FirstEntry = 0;
  uint32_t LastEntry = 0;
  uint32_t Messages = 0;
  uint64_t BytesSent = 0;      // DataLength of the DATA_B3_REQ
  uint64_t BytesReceived = 0;  // DataLength of the DATA_B3_IND
  uint32_t Problems = 0;
  uint32_t Refused = 0;  // CAPI_PUT_MESSAGE calls refused with 0x1103 (queue full)
};

enum class Direction : uint8_t {
  Unknown,   // its CONNECT_REQ or CONNECT_IND is not in the protocol
  Incoming,  // CONNECT_IND
  Outgoing,  // CONNECT_REQ
};

// "incoming", "outgoing", or empty.
std::string_view DirectionName(Direction direction);

// One application's talk about one PLCI (a call), or about a controller itself.
struct Connection {
  uint32_t Run = 0;
  uint32_t ApplId = 0;
  uint32_t Controller = 0;
  uint32_t Plci = 0;  // 0: the controller's own messages, or a call that got no PLCI
  bool ControllerLevel = false;
  Direction Way = Direction::Unknown;
  // The party numbers' digits, or "restricted" or "not available" where there are none.
  std::string Calling;
  std::string Called;
  std::optional<uint32_t> Cip;
  uint32_t FirstEntry = 0, LastEntry = 0;
  uint32_t FirstLine = 0, LastLine = 0;
  uint32_t StartTime = 0, EndTime = 0;    // hundredths
  uint32_t StartClock = 0, EndClock = 0;  // its first and last entry's EntryFacts::Clock
  std::vector<uint32_t> Nccis;
  Outcome Result = Outcome::Open;
  std::string OutcomeText;         // "failed: Info 0x2003 (No PLCI available)", ...
  std::optional<uint32_t> Reason;  // of its DISCONNECT_IND
  uint32_t Messages = 0;
  uint32_t Errors = 0, Warnings = 0;
  uint64_t BytesSent = 0, BytesReceived = 0;
  // The most data blocks outstanding at once, and what the registration allowed.
  uint32_t MostUnconfirmedData = 0;
  uint32_t MostUnansweredData = 0;
  std::optional<uint32_t> MaxBDataBlocks;
  std::vector<DataFold> Folds;
  uint32_t Refused = 0;         // CAPI_PUT_MESSAGE calls refused with 0x1103 in its transfers
  std::optional<uint32_t> B3;   // the B3 protocol it chose
  std::optional<FaxFacts> Fax;  // from its last T.30 NCPI
};

// One application's registration within a run.
struct Application {
  uint32_t Run = 0;
  uint32_t ApplId = 0;
  std::optional<uint32_t> Registered;  // the line of its CAPI_REGISTER
  std::optional<uint32_t> Released;    // the line of its CAPI_RELEASE
  std::optional<uint32_t> MaxBDataBlocks;
  std::optional<uint32_t> MaxBDataLen;
  uint32_t Messages = 0;
};

// A stretch of the protocol written by one start of the applications. With the
// writers' context, each process has runs of its own, which may overlap in the
// file; without it, runs follow one another.
struct Run {
  uint32_t FirstEntry = 0;
  uint32_t FirstLine = 0;
  std::string Why;  // what tells it from the run before; empty for the first
  std::optional<uint32_t> FirstTime, LastTime;
  std::string FirstTimeText, LastTimeText;
  std::optional<uint32_t> Process;
};

// The records of one thread of a process.
struct ThreadRecords {
  uint32_t Records = 0;
  uint32_t FirstLine = 0;
};

// A call and what it took (a call record with the time of its context).
struct SlowCall {
  uint32_t Entry = 0;
  uint32_t Line = 0;
  uint64_t TookUs = 0;
  std::string At;  // when it began, as written
};

// The durations of the calls of one entry point.
struct CallDurations {
  uint32_t Calls = 0;
  uint64_t TotalUs = 0;
  std::vector<SlowCall> Slowest;  // the slowest first, a few
};

struct NameCount {
  uint32_t Count = 0;
  uint32_t Problems = 0;
  uint32_t First = 0;  // line
};

// A value of an explained parameter as it occurred.
struct ExplainedValue {
  std::string Meaning;
  uint32_t Count = 0;
  uint32_t First = 0;  // line
};

// A text that a parameter's bytes were read out as, as it occurred.
struct DecodedValue {
  std::string Rendering;  // the value as the protocol shows it, at its first
  std::string Text;
  uint32_t Count = 0;
  uint32_t First = 0;  // line
};

// The texts of one parameter, in the order they came, up to a number; how often
// the others occurred.
struct DecodedValues {
  std::vector<DecodedValue> Values;
  uint32_t LeftOut = 0;
};

struct ReportModel {
  uint32_t Entries = 0;
  uint32_t Calls = 0, Messages = 0, UnparsedLines = 0;
  uint32_t QueueFull = 0;          // results 0x1103
  uint32_t QueueEmpty = 0;         // results 0x1104
  std::vector<std::string> Names;  // of records; Names[0] is "" for the unparsed lines
  std::vector<Run> Runs;
  std::vector<Application> Applications;  // by run, then ApplID
  std::map<std::string, NameCount> CallCounts;
  std::map<std::string, NameCount> MessageCounts;
  std::vector<Problem> Problems;            // in the order of their entries
  std::vector<ProblemGroup> ProblemGroups;  // in the order of their first problem
  std::vector<Connection> Connections;      // by their first entry
  std::vector<Patch> Patches;
  // Parameter name -> value -> meaning; also "Result" for the call results.
  std::map<std::string, std::map<uint32_t, ExplainedValue>> Explained;
  // Parameter -> what its values' bytes were read out as.
  std::map<std::string, DecodedValues, std::less<>> Decoded;
  // With the writers' context: the records by process and thread; the durations
  // by entry point.
  std::map<std::pair<uint32_t, uint32_t>, ThreadRecords> Threads;
  std::map<std::string, CallDurations, std::less<>> Durations;
};

// Gathers the model entry by entry, in the order of the files.
class ReportBuilder {
 public:
  // `files` names the lines that the problems' texts name.
  explicit ReportBuilder(const ProtocolFiles& files);
  ~ReportBuilder();
  ReportBuilder(const ReportBuilder&) = delete;
  ReportBuilder& operator=(const ReportBuilder&) = delete;

  // A later file begins, whose first records show `start`: it goes on from the
  // files before unless its clocks go back from where they ended; then the runs
  // end with them, and its records begin new ones.
  void BeginFile(const FileStart& start);
  EntryFacts AddRecord(const Record& record);
  EntryFacts AddUnparsed(const UnparsedLine& line);
  // What the parameters of the record last added say, read out.
  const std::vector<Readout>& Readouts() const;
  // Closes what is still open: requests without their answers, connections.
  ReportModel& Finish();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The parts of Controller/PLCI/NCCI.
constexpr uint32_t ControllerOf(uint32_t address) {
  return address & 0x7F;
}
constexpr uint32_t PlciOf(uint32_t address) {
  return (address >> 8) & 0xFF;
}
constexpr uint32_t NcciOf(uint32_t address) {
  return address >> 16;
}

}  // namespace capi_report
