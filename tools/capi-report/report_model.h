// What the report shows beyond the records themselves: the applications, the
// counts, the problems, the connections and the explained values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/capi-report/protocol_model.h"

namespace capi_report {

enum class ProblemKind {
  CallResult,      // a call result other than 0 (and not one of the routine two)
  ConfInfo,        // a CONF message with an Info other than 0
  Disconnect,      // DISCONNECT_IND or DISCONNECT_B3_IND not cleared normally
  UnknownMessage,  // an UNKNOWN block
  Marker,          // a missing, cut or unreadable note
  Incomplete,      // a record that ends before all its lines
};

struct Problem {
  ProblemKind Kind;
  uint32_t Record;  // index into Protocol::Records
  std::string Text;
};

// The problem of one message, if it has one (at most one is reported per message).
std::optional<Problem> MessageProblem(const MessageRecord& message);

// One row of a sequence diagram: one message, or a run of DATA_B3 messages
// (Begin..End of Connection::Messages, more than one) folded together.
struct DiagramRow {
  uint32_t Begin = 0;
  uint32_t End = 0;
  uint64_t BytesSent = 0;      // DataLength of the folded DATA_B3_REQ
  uint64_t BytesReceived = 0;  // DataLength of the folded DATA_B3_IND
  uint32_t Failures = 0;       // folded messages with a problem

  bool Folded() const { return End - Begin > 1; }
};

// The messages of one application about one PLCI, from its first message up to
// DISCONNECT_RESP. Messages to the controller itself (PLCI 0) form a group of
// their own per application and controller.
struct Connection {
  uint32_t ApplId = 0;
  uint32_t Controller = 0;
  uint32_t Plci = 0;  // 0: the controller's own group, or an attempt that got no PLCI
  bool ControllerLevel = false;
  std::vector<uint32_t> Messages;  // record indices, in the order of the file
  std::vector<uint32_t> Nccis;     // in the order they appear
  std::vector<DiagramRow> Rows;
  std::optional<uint32_t> Reason;  // of its DISCONNECT_IND
  bool Failed = false;             // one of its messages has a problem
};

struct Application {
  uint32_t ApplId = 0;
  std::optional<uint32_t> Registered;  // record index of its CAPI_REGISTER
  std::optional<uint32_t> Released;    // record index of its CAPI_RELEASE
  uint32_t Messages = 0;
};

struct NameCount {
  uint32_t Count = 0;
  uint32_t Problems = 0;
  uint32_t First = 0;  // record index
};

// A value of an explained parameter as it occurred.
struct ExplainedValue {
  std::string Meaning;
  uint32_t Count = 0;
  uint32_t First = 0;  // record index
};

struct ReportModel {
  std::optional<uint32_t> FirstTime;  // hundredths, of the first and last message
  std::optional<uint32_t> LastTime;
  std::string_view FirstTimeText;
  std::string_view LastTimeText;
  std::vector<Application> Applications;  // by ApplID
  std::map<std::string_view, NameCount> Calls;
  std::map<std::string_view, NameCount> Messages;
  uint32_t QueueFull = 0;               // results 0x1103
  uint32_t QueueEmpty = 0;              // results 0x1104
  std::vector<Problem> Problems;        // in the order of the file
  std::vector<Connection> Connections;  // by their first message
  std::vector<int32_t> ConnectionOf;    // per record: index into Connections, or -1
  // Parameter name -> value -> meaning; also "Result" for the call results.
  std::map<std::string_view, std::map<uint32_t, ExplainedValue>> Explained;
};

ReportModel BuildReportModel(const Protocol& protocol);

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
