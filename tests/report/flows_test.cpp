// Call flows as the module writes them (call records composed from their forms,
// message blocks by the decoder's formatter), each normal flow without an error
// and each fault found at the record that commits it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decoder/message_trace.h"
#include "protocol/call_record.h"
#include "testing/support/capi_message.h"
#include "tests/report/report_test_support.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/model/report_model.h"

namespace capi_report {
namespace {

using capi::Members;
using capi::Message;

// A protocol composed record by record; a record given a mark is found again
// by it.
class Flow {
 public:
  // The records that follow carry the context of this process.
  Flow& As(uint32_t process) {
    process_ = process;
    return *this;
  }

  Flow& Register(uint16_t applId, uint64_t blocks = 7, uint64_t length = 2048) {
    const protocol::LineValue values[] = {
        protocol::LineValue::Number(3072), protocol::LineValue::Number(2),
        protocol::LineValue::Number(blocks), protocol::LineValue::Number(length),
        protocol::LineValue::Number(applId)};
    return CallRecord(capi::Entry::CAPI_REGISTER, 0, values);
  }
  Flow& Release(uint16_t applId, const char* mark = nullptr) {
    const protocol::LineValue values[] = {protocol::LineValue::Number(applId)};
    return CallRecord(capi::Entry::CAPI_RELEASE, 0, values, mark);
  }
  // A CAPI_PUT_MESSAGE that the queue refused.
  Flow& QueueFull(uint16_t applId, const char* mark = nullptr) {
    const protocol::LineValue values[] = {protocol::LineValue::Number(applId)};
    return CallRecord(capi::Entry::CAPI_PUT_MESSAGE, capi::kQueueFull, values, mark);
  }
  // The module's note of records it could not write.
  Flow& Lost(uint32_t count, const char* mark = nullptr) {
    Mark(mark);
    text_ += "\n[" + std::to_string(count) + " records lost]";
    if (process_) text_ += "  [pid " + std::to_string(*process_) + " tid 1]";
    text_ += "\n";
    return *this;
  }
  // A message block with the time stamp `hundredths`.
  Flow& Put(const Message& message, uint32_t hundredths, const char* mark = nullptr) {
    Mark(mark);
    StringSink sink;
    {
      protocol::TextBuilder out(sink);
      const protocol::ThreadContext who{process_.value_or(0), 1};
      decoder::RenderMessage(out, message.data(), static_cast<uint32_t>(message.size()),
                             hundredths * 10, 1, decoder::FromGiven({nullptr, 0}), capi::Abi::k32,
                             process_ ? &who : nullptr);
      out.Flush();
    }
    text_ += sink.Text();
    return *this;
  }

  const std::string& Text() const { return text_; }
  uint32_t Line(const std::string& mark) const { return marks_.at(mark); }

 private:
  template <std::size_t N>
  Flow& CallRecord(capi::Entry entry, uint32_t result, const protocol::LineValue (&values)[N],
                   const char* mark = nullptr) {
    Mark(mark);
    StringSink sink;
    {
      protocol::TextBuilder out(sink);
      const protocol::CallContext context{{process_.value_or(0), 1}, {2024, 5, 6, 7, 8, 9, 123}, 2};
      protocol::ComposeCallRecord(out, capi::kCallRecords[capi::Index(entry)], result, values,
                                  process_ ? &context : nullptr);
      out.Flush();
    }
    text_ += sink.Text();
    return *this;
  }
  // The record that follows starts on the line after the empty one.
  void Mark(const char* mark) {
    if (mark == nullptr) return;
    uint32_t lines = 0;
    for (char c : text_) lines += c == '\n';
    marks_[mark] = lines + 2;
  }

  std::optional<uint32_t> process_;
  std::string text_;
  std::map<std::string, uint32_t> marks_;
};

// ---- the messages of a call, addressed as given -----------------------------------------

constexpr uint16_t kAppl = 1;
const std::string kCalled =
    "\x81"
    "5550100";
const std::string kCalling =
    "\x21\x80"
    "301234567";

Message ConnectReq(uint16_t number, uint16_t b3 = 0, std::string_view ncpi = {}) {
  return Message(kAppl, capi::kConnect, capi::kReq, number)
      .Dword(1)
      .Word(b3 == 4 ? 17 : 16)
      .Struct(kCalled)
      .Struct(kCalling)
      .Empty()
      .Empty()
      .Nested(Members()
                  .Word(b3 == 4 ? 4 : 1)
                  .Word(b3 == 4 ? 4 : 1)
                  .Word(b3)
                  .Empty()
                  .Empty()
                  .Struct(ncpi))
      .Empty()
      .Empty()
      .Empty()
      .Empty();
}
Message ConnectConf(uint16_t number, uint32_t plci, uint16_t info = 0) {
  return Message(kAppl, capi::kConnect, capi::kConf, number).Dword(plci).Word(info);
}
Message ConnectInd(uint16_t number, uint32_t plci, uint16_t applId = kAppl) {
  return Message(applId, capi::kConnect, capi::kInd, number)
      .Dword(plci)
      .Word(16)
      .Struct(kCalled)
      .Struct(kCalling)
      .Empty()
      .Empty()
      .Struct("\x80\x90\xa3")
      .Empty()
      .Empty()
      .Empty();
}
Message ConnectResp(uint16_t number, uint32_t plci, uint16_t reject = 0) {
  return Message(kAppl, capi::kConnect, capi::kResp, number)
      .Dword(plci)
      .Word(reject)
      .Empty()
      .Empty()
      .Empty()
      .Empty()
      .Empty();
}
Message AddressOnly(uint8_t command, uint8_t subcommand, uint16_t number, uint32_t address) {
  return Message(kAppl, command, subcommand, number).Dword(address);
}
Message WithInfo(uint8_t command, uint16_t number, uint32_t address, uint16_t info = 0) {
  return Message(kAppl, command, capi::kConf, number).Dword(address).Word(info);
}
Message Alert(uint16_t number, uint32_t plci) {
  return Message(kAppl, capi::kAlert, capi::kReq, number).Dword(plci).Empty();
}
Message ConnectActiveInd(uint16_t number, uint32_t plci) {
  return Message(kAppl, capi::kConnectActive, capi::kInd, number)
      .Dword(plci)
      .Empty()
      .Empty()
      .Empty();
}
Message DisconnectReq(uint16_t number, uint32_t plci) {
  return Message(kAppl, capi::kDisconnect, capi::kReq, number).Dword(plci).Empty();
}
Message DisconnectInd(uint16_t number, uint32_t plci, uint16_t reason) {
  return Message(kAppl, capi::kDisconnect, capi::kInd, number).Dword(plci).Word(reason);
}
Message InfoReq(uint16_t number, uint32_t plci) {
  return Message(kAppl, capi::kInfo, capi::kReq, number).Dword(plci).Empty().Empty();
}
Message WithNcpi(uint8_t command, uint8_t subcommand, uint16_t number, uint32_t address,
                 std::string_view ncpi = {}) {
  return Message(kAppl, command, subcommand, number).Dword(address).Struct(ncpi);
}
Message ConnectB3Resp(uint16_t number, uint32_t ncci) {
  return Message(kAppl, capi::kConnectB3, capi::kResp, number).Dword(ncci).Word(0).Empty();
}
Message DisconnectB3Ind(uint16_t number, uint32_t ncci, uint16_t reason,
                        std::string_view ncpi = {}) {
  return Message(kAppl, capi::kDisconnectB3, capi::kInd, number)
      .Dword(ncci)
      .Word(reason)
      .Struct(ncpi);
}
Message DataReq(uint16_t number, uint32_t ncci, uint16_t handle, uint16_t length = 100) {
  return Message(kAppl, capi::kDataB3, capi::kReq, number)
      .Dword(ncci)
      .Dword(0x412a30)
      .Word(length)
      .Word(handle)
      .Word(0);
}
Message DataConf(uint16_t number, uint32_t ncci, uint16_t handle) {
  return Message(kAppl, capi::kDataB3, capi::kConf, number).Dword(ncci).Word(handle).Word(0);
}
Message ListenReq(uint16_t number) {
  return Message(kAppl, capi::kListen, capi::kReq, number)
      .Dword(1)
      .Dword(0)
      .Dword(0x1FFF03FF)
      .Dword(0)
      .Empty()
      .Empty();
}
Message FacilityReq(uint16_t number, uint32_t address) {
  return Message(kAppl, capi::kFacility, capi::kReq, number)
      .Dword(address)
      .Word(1)
      .Struct(std::string_view("\x03\x00\x28\x00\x28\x00\x01"
                               "5\x00",
                               9));
}
Message FacilityConf(uint16_t number, uint32_t address) {
  return Message(kAppl, capi::kFacility, capi::kConf, number)
      .Dword(address)
      .Word(0)
      .Word(1)
      .Struct(std::string_view("\x00\x00", 2));
}

constexpr uint32_t kPlci = 0x101, kNcci = 0x10101;

// An incoming call on kPlci answered at `answer` (hundredths after its CONNECT_IND
// at 100), connected with an NCCI, up to the point where it is to be cleared.
Flow Answered(Flow flow = Flow(), uint32_t answer = 10) {
  flow.Register(kAppl)
      .Put(ConnectInd(0x8001, kPlci), 100, "ind")
      .Put(ConnectResp(0x8001, kPlci), 100 + answer)
      .Put(ConnectActiveInd(0x8002, kPlci), 120)
      .Put(AddressOnly(capi::kConnectActive, capi::kResp, 0x8002, kPlci), 121)
      .Put(WithNcpi(capi::kConnectB3, capi::kInd, 0x8003, kNcci), 130)
      .Put(ConnectB3Resp(0x8003, kNcci), 131)
      .Put(WithNcpi(capi::kConnectB3Active, capi::kInd, 0x8004, kNcci), 132)
      .Put(AddressOnly(capi::kConnectB3Active, capi::kResp, 0x8004, kNcci), 133);
  return flow;
}

// The network clears the call on kPlci.
Flow Cleared(Flow flow, uint16_t reason = 0x3490, uint32_t at = 502) {
  flow.Put(DisconnectInd(0x8006, kPlci, reason), at, "disconnect")
      .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8006, kPlci), at + 1, "free");
  return flow;
}

// Clears the call of Answered as the remote side does: B3, then the call.
Flow ClearedByRemote(Flow flow, uint16_t reason = 0x3490) {
  flow.Put(DisconnectB3Ind(0x8005, kNcci, 0), 500)
      .Put(AddressOnly(capi::kDisconnectB3, capi::kResp, 0x8005, kNcci), 501);
  return Cleared(std::move(flow), reason);
}

struct FlowCase {
  const char* title;
  Flow flow;
  // Each problem as "mark: kind severity: text".
  std::vector<std::string> problems;
  std::string outcome;  // of the first call, when given
};

// The problems with the mark of their line.
std::vector<std::string> MarkedProblems(const FlowCase& c, const test::Built& b) {
  std::map<uint32_t, std::string> marks;
  for (const char* mark : {"ind", "disconnect", "free", "fault", "last"}) {
    try {
      marks[c.flow.Line(mark)] = mark;
    } catch (const std::out_of_range&) {
    }
  }
  std::vector<std::string> out;
  for (const Problem& p : b.Model.Problems) {
    const auto mark = marks.find(p.Line);
    out.push_back((mark != marks.end() ? mark->second : "line " + std::to_string(p.Line)) + ": " +
                  std::string(KindName(p.Kind)) + " " + std::string(SeverityName(p.Level)) + ": " +
                  p.Text);
  }
  return out;
}

class Flows : public testing::TestWithParam<FlowCase> {};

TEST_P(Flows, FaultsAtTheirRecordsAndNothingElse) {
  const FlowCase& c = GetParam();
  const test::Built b = test::Build(c.flow.Text());
  EXPECT_TRUE(b.Protocol.Unparsed.empty()) << c.flow.Text();
  EXPECT_EQ(MarkedProblems(c, b), c.problems) << c.flow.Text();
  if (!c.outcome.empty()) {
    const Connection* call = nullptr;
    for (const Connection& connection : b.Model.Connections) {
      if (!connection.ControllerLevel && call == nullptr) call = &connection;
    }
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->OutcomeText, c.outcome);
  }
}

const std::string kNormal = "Reason 0x3490 (ISDN cause 16: Normal call clearing)";

INSTANTIATE_TEST_SUITE_P(
    NormalHandling, Flows,
    testing::Values(
        FlowCase{"AnsweredAndClearedByTheCaller",
                 ClearedByRemote(Answered(Flow())),
                 {},
                 "cleared: " + kNormal},
        FlowCase{"CallerHungUpWhileItRang",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100)
                     .Put(DisconnectInd(0x8002, kPlci, 0x3490), 300)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8002, kPlci), 301),
                 {},
                 "no answer: the caller hung up while it rang, " + kNormal},
        FlowCase{"CallerHungUpAfterAlert",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100)
                     .Put(Alert(1, kPlci), 101)
                     .Put(WithInfo(capi::kAlert, 1, kPlci), 102)
                     .Put(DisconnectInd(0x8002, kPlci, 0x3490), 900)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8002, kPlci), 901),
                 {},
                 "no answer: the caller hung up while it rang, " + kNormal},
        FlowCase{"TakenByAnotherApplication",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100)
                     .Put(DisconnectInd(0x8002, kPlci, 0x3304), 900)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8002, kPlci), 901),
                 {},
                 "taken by another application: Reason 0x3304 (Another application got that "
                 "call)"},
        FlowCase{
            "AlertAtOnceAnswerLater",
            Cleared(Flow()
                        .Register(kAppl)
                        .Put(ConnectInd(0x8001, kPlci), 100)
                        .Put(Alert(1, kPlci), 101)
                        .Put(WithInfo(capi::kAlert, 1, kPlci), 102)
                        .Put(ConnectResp(0x8001, kPlci), 900)
                        .Put(ConnectActiveInd(0x8002, kPlci), 901)
                        .Put(AddressOnly(capi::kConnectActive, capi::kResp, 0x8002, kPlci), 902),
                    0x3490, 1000),
            {},
            "cleared: " + kNormal},
        FlowCase{"RejectedBusyThenItsDisconnect",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100)
                     .Put(ConnectResp(0x8001, kPlci, 3), 101)
                     .Put(DisconnectInd(0x8002, kPlci, 0x3491), 102)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8002, kPlci), 103),
                 {},
                 "rejected by the application: Reject 0x3 (Reject the call, user busy)"},
        FlowCase{"RejectedIncompatibleThenItsDisconnect",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100)
                     .Put(ConnectResp(0x8001, kPlci, 7), 101)
                     .Put(DisconnectInd(0x8002, kPlci, 0x34d8), 102)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8002, kPlci), 103),
                 {},
                 "rejected by the application: Reject 0x7 (Reject the call, incompatible "
                 "destination)"},
        FlowCase{"ClearedByTheApplication",
                 Answered(Flow())
                     .Put(DisconnectReq(5, kPlci), 400)
                     .Put(WithInfo(capi::kDisconnect, 5, kPlci), 401)
                     .Put(DisconnectB3Ind(0x8005, kNcci, 0x3301), 402)
                     .Put(AddressOnly(capi::kDisconnectB3, capi::kResp, 0x8005, kNcci), 403)
                     .Put(DisconnectInd(0x8006, kPlci, 0x34a2), 404)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8006, kPlci), 405),
                 {},
                 "cleared by the application: Reason 0x34A2 (ISDN cause 34: No circuit/channel "
                 "available)"},
        FlowCase{"OutgoingBusy",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectReq(1), 100)
                     .Put(ConnectConf(1, 0x201), 101)
                     .Put(DisconnectInd(0x8001, 0x201, 0x3491), 150, "disconnect")
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8001, 0x201), 151),
                 {"disconnect: disconnect warning: DISCONNECT_IND Reason 0x3491 (ISDN cause 17: "
                  "User busy)"},
                 "busy: Reason 0x3491 (ISDN cause 17: User busy)"},
        FlowCase{"DataWithinTheRegistration",
                 ClearedByRemote(Answered(Flow())
                                     .Put(DataReq(10, kNcci, 1), 200)
                                     .Put(DataReq(11, kNcci, 2), 201)
                                     .Put(DataConf(10, kNcci, 1), 202)
                                     .Put(DataReq(12, kNcci, 1), 203)
                                     .Put(DataConf(11, kNcci, 2), 204)
                                     .Put(DataConf(12, kNcci, 1), 205)),
                 {},
                 "cleared: " + kNormal},
        FlowCase{"ListeningWhileAnotherProcessWrites",
                 Flow()
                     .As(40)
                     .Register(kAppl)
                     .Put(ListenReq(1), 100)
                     .Put(WithInfo(capi::kListen, 1, 1), 101)
                     .As(50)
                     .Register(2)
                     .Release(2),
                 {},
                 ""},
        FlowCase{"TwoFacilityRequestsAtOnce",
                 Flow()
                     .Register(kAppl)
                     .Put(FacilityReq(7, 1), 100)
                     .Put(FacilityReq(8, 1), 101)
                     .Put(FacilityConf(8, 1), 102)
                     .Put(FacilityConf(7, 1), 103),
                 {},
                 ""}),
    [](const testing::TestParamInfo<FlowCase>& param) { return std::string(param.param.title); });

INSTANTIATE_TEST_SUITE_P(
    Faults, Flows,
    testing::Values(
        FlowCase{"ConfirmationOfAnotherNumber",
                 Flow()
                     .Register(kAppl)
                     .Put(ListenReq(1), 100, "fault")
                     .Put(WithInfo(capi::kListen, 2, 1), 101),
                 {"fault: unconfirmed error: LISTEN_REQ not confirmed: no LISTEN_CONF with its "
                  "number follows"},
                 ""},
        FlowCase{"DataOnAnNcciNotActive",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100)
                     .Put(ConnectResp(0x8001, kPlci), 101)
                     .Put(ConnectActiveInd(0x8002, kPlci), 102)
                     .Put(AddressOnly(capi::kConnectActive, capi::kResp, 0x8002, kPlci), 103)
                     .Put(WithNcpi(capi::kConnectB3, capi::kReq, 1, kPlci), 104)
                     .Put(WithInfo(capi::kConnectB3, 1, kNcci), 105)
                     .Put(DataReq(2, kNcci, 1), 106, "fault")
                     .Put(DataConf(2, kNcci, 1), 107),
                 {"fault: state error: DATA_B3_REQ not allowed: NCCI 0x10101 waits for "
                  "CONNECT_B3_ACTIVE_IND (since CONNECT_B3_CONF at line 43)"},
                 "not cleared in this protocol"},
        FlowCase{"B3BeforeTheCallIsConnected",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectReq(1), 100)
                     .Put(ConnectConf(1, 0x201), 101)
                     .Put(WithNcpi(capi::kConnectB3, capi::kReq, 2, 0x201), 102, "fault")
                     .Put(WithInfo(capi::kConnectB3, 2, 0x201, 0x2001), 103, "last"),
                 {"fault: state error: CONNECT_B3_REQ not allowed: PLCI 0x201 is being set up "
                  "(since CONNECT_CONF at line 28)",
                  "last: info error: CONNECT_B3_CONF Info 0x2001 (Message not supported in the "
                  "current state)"},
                 "not cleared in this protocol"},
        FlowCase{"RequestAfterDisconnectInd",
                 Answered(Flow())
                     .Put(DisconnectB3Ind(0x8005, kNcci, 0), 500)
                     .Put(AddressOnly(capi::kDisconnectB3, capi::kResp, 0x8005, kNcci), 501)
                     .Put(DisconnectInd(0x8006, kPlci, 0x3490), 502)
                     .Put(InfoReq(9, kPlci), 503, "fault")
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8006, kPlci), 504),
                 {"fault: state error: INFO_REQ not allowed: PLCI 0x101 is disconnected (since "
                  "DISCONNECT_IND at line 63)",
                  "fault: unconfirmed error: INFO_REQ not confirmed: no INFO_CONF with its number "
                  "follows"},
                 "cleared: " + kNormal},
        FlowCase{"DisconnectOfAPlciThatIsGone",
                 ClearedByRemote(Answered(Flow()))
                     .Put(DisconnectReq(9, kPlci), 600, "fault")
                     .Put(WithInfo(capi::kDisconnect, 9, kPlci, 0x2002), 601, "last"),
                 {"fault: state error: DISCONNECT_REQ not allowed: PLCI 0x101 no longer exists "
                  "(since DISCONNECT_RESP at line 67)",
                  "last: info error: DISCONNECT_CONF Info 0x2002 (Illegal Controller/PLCI/NCCI)"},
                 "cleared: " + kNormal},
        FlowCase{"MoreBlocksThanRegistered",
                 Answered(Flow())
                     .Put(DataReq(10, kNcci, 1), 200)
                     .Put(DataReq(11, kNcci, 2), 201)
                     .Put(DataReq(12, kNcci, 3), 202)
                     .Put(DataReq(13, kNcci, 4), 203)
                     .Put(DataReq(14, kNcci, 5), 204)
                     .Put(DataReq(15, kNcci, 6), 205)
                     .Put(DataReq(16, kNcci, 7), 206)
                     .Put(DataReq(17, kNcci, 8), 207, "fault")
                     .Put(DataConf(10, kNcci, 1), 208)
                     .Put(DataConf(11, kNcci, 2), 208)
                     .Put(DataConf(12, kNcci, 3), 208)
                     .Put(DataConf(13, kNcci, 4), 208)
                     .Put(DataConf(14, kNcci, 5), 208)
                     .Put(DataConf(15, kNcci, 6), 208)
                     .Put(DataConf(16, kNcci, 7), 208)
                     .Put(DataConf(17, kNcci, 8), 208),
                 {"fault: data error: DATA_B3_REQ makes 8 data blocks outstanding on NCCI "
                  "0x10101, more than maxBDataBlocks 7"},
                 ""},
        FlowCase{"HandleInUse",
                 Answered(Flow())
                     .Put(DataReq(10, kNcci, 1), 200)
                     .Put(DataReq(11, kNcci, 1), 201, "fault")
                     .Put(DataConf(10, kNcci, 1), 202)
                     .Put(DataConf(11, kNcci, 1), 203),
                 {"fault: data error: DATA_B3_REQ sends DataHandle 0x1 again while the "
                  "DATA_B3_REQ at line 55 with it is not confirmed"},
                 ""},
        FlowCase{"LongerThanRegistered",
                 Answered(Flow())
                     .Put(DataReq(10, kNcci, 1, 4096), 200, "fault")
                     .Put(DataConf(10, kNcci, 1), 201),
                 {"fault: data error: DATA_B3_REQ DataLength 4096 is more than maxBDataLen 2048"},
                 ""},
        FlowCase{"AnsweredLate",
                 ClearedByRemote(Answered(Flow(), 450)),
                 {"ind: late warning: CONNECT_IND answered after 4.50 s, by CONNECT_RESP at line "
                  "21"},
                 ""},
        FlowCase{"NeverAnsweredUntilTheNetworkGaveUp",
                 Flow()
                     .Register(kAppl)
                     .Put(ConnectInd(0x8001, kPlci), 100, "ind")
                     .Put(DisconnectInd(0x8002, kPlci, 0x34e6), 700)
                     .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8002, kPlci), 701),
                 {"ind: late warning: CONNECT_IND not answered in 6.00 s, until DISCONNECT_IND at "
                  "line 21"},
                 "no answer: Reason 0x34E6 (ISDN cause 102: Recovery on timer expiry)"},
        FlowCase{"CutOffWhileConnected",
                 ClearedByRemote(Answered(Flow()), 0x34a2),
                 {"disconnect: disconnect error: DISCONNECT_IND Reason 0x34A2 (ISDN cause 34: No "
                  "circuit/channel available)"},
                 "cut off: Reason 0x34A2 (ISDN cause 34: No circuit/channel available)"},
        FlowCase{"ProcessEndedInTheMiddleOfACall",
                 Answered(Flow().As(40))
                     .Put(DataReq(10, kNcci, 1), 200, "last")
                     .As(50)
                     .Register(2)
                     .Release(2),
                 {"last: unconfirmed error: DATA_B3_REQ not confirmed: no DATA_B3_CONF with its "
                  "number and DataHandle follows",
                  "last: ended error: process 40 ended here with 1 call up (ApplID 1 PLCI 0x101) "
                  "and ApplID 1 not released, while the protocol goes on"},
                 "not cleared: process 40 ended at line 55"},
        FlowCase{"ProcessEndedWhileListening",
                 Flow()
                     .As(40)
                     .Register(kAppl)
                     .Put(ListenReq(1), 100)
                     .Put(WithInfo(capi::kListen, 1, 1), 101, "last")
                     .As(50)
                     .Register(kAppl)
                     .Release(kAppl),
                 {"last: ended error: process 40 ended here with ApplID 1 not released, while the "
                  "protocol goes on"},
                 ""},
        FlowCase{"RecordsLost",
                 Flow().Register(kAppl).Put(ListenReq(1), 100, "last").As(7).Lost(3, "fault"),
                 {"last: unconfirmed error: LISTEN_REQ not confirmed: no LISTEN_CONF with its "
                  "number follows",
                  "fault: lost error: 3 records lost in process 7: the module could not write "
                  "them"},
                 ""},
        FlowCase{"AnswerMayBeAmongTheLostRecords",
                 Flow()
                     .Register(kAppl)
                     .Put(ListenReq(1), 100, "last")
                     .Lost(1, "fault")
                     .Put(InfoReq(2, kPlci), 101),
                 {"last: unconfirmed warning: LISTEN_REQ not confirmed: no LISTEN_CONF with its "
                  "number follows, but records were lost after it",
                  "fault: lost error: 1 record lost: the module could not write them",
                  "line 19: unconfirmed error: INFO_REQ not confirmed: no INFO_CONF with its "
                  "number follows"},
                 ""}),
    [](const testing::TestParamInfo<FlowCase>& param) { return std::string(param.param.title); });

TEST(FlowsOfOneCall, AMessageOnAGonePlciIsNoNewCall) {
  Flow flow = ClearedByRemote(Answered());
  flow.Put(DisconnectReq(9, kPlci), 600);
  const test::Built b = test::Build(flow.Text());
  ASSERT_EQ(b.Model.Connections.size(), 1u);
  EXPECT_EQ(b.Facts.back().Connection, 1u);
}

TEST(FlowsOfOneCall, AQueueFullInATransferIsInItsFlow) {
  Flow flow = Answered();
  flow.Put(DataReq(10, kNcci, 1), 200)
      .QueueFull(kAppl)
      .Put(DataConf(10, kNcci, 1), 201)
      .Put(DataReq(11, kNcci, 2), 202)
      .Put(DataConf(11, kNcci, 2), 203);
  const test::Built b = test::Build(flow.Text());
  const Connection& call = b.Model.Connections.at(0);
  EXPECT_EQ(b.Facts.at(10).Connection, 1u) << "the refused CAPI_PUT_MESSAGE";
  EXPECT_EQ(call.Refused, 1u);
  EXPECT_TRUE(b.Model.Problems.empty());
  ASSERT_EQ(call.Folds.size(), 1u);
  EXPECT_EQ(call.Folds[0].Refused, 1u);
}

TEST(FlowsOfOneCall, AFaxCallHasItsFaxFacts) {
  const std::string t30 = std::string("\x40\x38\x01\x00\x00\x00\x03\x00\x06", 9) + "Remote";
  Flow flow;
  flow.Register(kAppl)
      .Put(ConnectReq(1, 4), 100)
      .Put(ConnectConf(1, 0x201), 101)
      .Put(ConnectActiveInd(0x8001, 0x201), 150)
      .Put(AddressOnly(capi::kConnectActive, capi::kResp, 0x8001, 0x201), 151)
      .Put(WithNcpi(capi::kConnectB3, capi::kReq, 2, 0x201), 152)
      .Put(WithInfo(capi::kConnectB3, 2, 0x10201), 153)
      .Put(WithNcpi(capi::kConnectB3Active, capi::kInd, 0x8002, 0x10201, t30), 200)
      .Put(AddressOnly(capi::kConnectB3Active, capi::kResp, 0x8002, 0x10201), 201)
      .Put(DisconnectB3Ind(0x8003, 0x10201, 0, t30), 900)
      .Put(AddressOnly(capi::kDisconnectB3, capi::kResp, 0x8003, 0x10201), 901)
      .Put(DisconnectInd(0x8004, 0x201, 0x3490), 902)
      .Put(AddressOnly(capi::kDisconnect, capi::kResp, 0x8004, 0x201), 903);
  const test::Built b = test::Build(flow.Text());
  EXPECT_TRUE(b.Model.Problems.empty());
  const Connection& call = b.Model.Connections.at(0);
  ASSERT_TRUE(call.Fax);
  EXPECT_EQ(call.Fax->Rate, 14400u);
  EXPECT_TRUE(call.Fax->HighResolution);
  EXPECT_EQ(call.Fax->Pages, 3u);
  EXPECT_EQ(call.Fax->RemoteId, "Remote");
}

}  // namespace
}  // namespace capi_report
