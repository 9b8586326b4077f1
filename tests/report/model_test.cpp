// What the report makes of a protocol: pairs of messages, problems and their
// severity, connections and their outcome, runs, counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decoder/message_catalogue.h"
#include "decoder/message_trace.h"
#include "decoder/parameter_catalogue.h"
#include "protocol/record_context.h"
#include "protocol/text_form.h"
#include "testing/support/capi_message.h"
#include "testing/support/string_sink.h"
#include "tests/report/report_test_support.h"
#include "tools/capi-report/model/report_model.h"

namespace capi_report {
namespace {

using test::Build;
using Values = std::map<std::string, std::string>;

// How the decoder renders a block: the process's width, TraceData, the data block it
// is given (none: unreadable) and where the message ends (at its Length unless given).
struct Rendering {
  capi::Abi Abi = capi::Abi::k32;
  int32_t TraceData = 1;
  std::vector<uint8_t> Data = {};
  uint32_t End = UINT32_MAX;
};

// The bytes of a struct from the decoder's rendering of them: "<hex hex>" and the
// printable characters in between.
std::string StructBytes(std::string_view shown) {
  std::string bytes;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '<') {
      bytes += shown[i];
      continue;
    }
    for (++i; shown[i] != '>'; i += shown[i + 2] == ' ' ? 3 : 2) {
      bytes += static_cast<char>(std::stoi(std::string(shown.substr(i, 2)), nullptr, 16));
    }
  }
  return bytes;
}

// A whole message block as the decoder writes it: the message built from the values
// given by label (numbers in hex, structs as rendered), the other parameters 0 or
// empty; a nested struct has its members when one of them is given. A struct given as
// "SHOWN [cut: K of M bytes]" declares M bytes and the message ends after the K shown.
// An unknown message is named UNKNOWN_0xCC_0xSS and given its "Bytes".
std::string Block(const char* name, unsigned applId, unsigned number, unsigned hundredths,
                  const Values& values = {}, const Rendering& how = {}) {
  const decoder::MessageEntry* entry = nullptr;
  for (const decoder::MessageEntry& m : decoder::Messages()) {
    if (m.Name == name) entry = &m;
  }
  const auto id = static_cast<uint16_t>(applId);
  const auto serial = static_cast<uint16_t>(number);
  std::optional<capi::Message> message;
  if (entry == nullptr) {
    unsigned command = 0, subcommand = 0;
    EXPECT_EQ(std::sscanf(name, "UNKNOWN_0x%x_0x%x", &command, &subcommand), 2) << name;
    message.emplace(id, static_cast<uint8_t>(command), static_cast<uint8_t>(subcommand), serial);
    const std::string bytes = StructBytes(values.at("Bytes"));
    for (const char b : bytes) message->Byte(static_cast<uint8_t>(b));
  } else {
    message.emplace(id, entry->Command, entry->Subcommand, serial);
    const auto value = [&](const decoder::ParameterEntry& p) -> uint64_t {
      const auto given = values.find(std::string(p.Label));
      return given == values.end() ? 0 : std::stoull(given->second, nullptr, 16);
    };
    const auto opaque = [&](capi::Message& into, const decoder::ParameterEntry& p) {
      const auto given = values.find(std::string(p.Label));
      if (given == values.end() || given->second == protocol::text_form::kDefault) {
        into.Empty();
        return;
      }
      const std::string_view shown = given->second;
      const std::size_t cut = shown.find(protocol::text_form::kCut);
      if (cut == std::string_view::npos) {
        into.Struct(StructBytes(shown));
        return;
      }
      unsigned shownBytes = 0, declared = 0;
      std::sscanf(std::string(shown.substr(cut)).c_str(), " [cut: %u of %u bytes]", &shownBytes,
                  &declared);
      into.Byte(static_cast<uint8_t>(declared));
      for (const char b : StructBytes(shown.substr(0, cut))) into.Byte(static_cast<uint8_t>(b));
    };
    const auto put = [&](capi::Message& into, const decoder::ParameterEntry& p) {
      switch (p.Kind) {
        case decoder::ParamKind::WordValue:
          into.Word(static_cast<uint16_t>(value(p)));
          break;
        case decoder::ParamKind::DwordValue:
        case decoder::ParamKind::DataPointer:
          into.Dword(static_cast<uint32_t>(value(p)));
          break;
        case decoder::ParamKind::Data64Pointer:
          into.Qword(value(p));
          break;
        case decoder::ParamKind::OpaqueStruct:
        case decoder::ParamKind::NestedStruct:
          opaque(into, p);
          break;
      }
    };
    for (const decoder::Param param : decoder::LayoutOf(*entry, how.Abi)) {
      const decoder::ParameterEntry& p = decoder::ParameterOf(param);
      if (p.Kind != decoder::ParamKind::NestedStruct) {
        put(*message, p);
        continue;
      }
      capi::Message members(0, 0, 0, 0);
      bool shown = false;
      for (const decoder::Param member : p.Members) {
        put(members, decoder::ParameterOf(member));
        shown |= values.contains(std::string(decoder::ParameterOf(member).Label));
      }
      shown ? message->Nested(members) : message->Empty();
    }
  }
  const decoder::GivenData data{how.Data.data(), how.Data.size()};
  return support::Composed([&](protocol::TextBuilder& out) {
    decoder::RenderMessage(out, message->data(),
                           std::min<uint32_t>(how.End, static_cast<uint32_t>(message->size())),
                           hundredths * 10, how.TraceData, decoder::FromGiven(data), how.Abi);
  });
}

// "Hello 1" CR LF: a data block.
const std::vector<uint8_t> kHello = {'H', 'e', 'l', 'l', 'o', ' ', '1', '\r', '\n'};

std::string At(unsigned address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", address);
  return text;
}

Values Addressed(unsigned address, Values values = {}) {
  values["Controller/PLCI/NCCI"] = At(address);
  return values;
}

std::string Call(const char* name, unsigned result, unsigned applId) {
  char text[128];
  std::snprintf(text, sizeof text, "\n%s: 0x%04X\nApplID %u\n", name, result, applId);
  return text;
}

std::string Register(unsigned applId, unsigned result = 0, unsigned blocks = 7) {
  char text[256];
  std::snprintf(text, sizeof text,
                "\nCAPI_REGISTER: 0x%04X\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
                "maxBDataBlocks %u\nmaxBDataLen 2048\nApplID %u\n",
                result, blocks, applId);
  return text;
}

// A record with its writer's context on its first line as the writer composes it, and
// for a call record the time it began (given as the context shows it) and what it took.
std::string By(std::string record, unsigned pid, unsigned tid, const char* at = nullptr,
               unsigned took = 0) {
  const protocol::ThreadContext who{pid, tid};
  std::string context;
  if (at == nullptr) {
    context =
        support::Composed([&](protocol::TextBuilder& out) { protocol::PutContext(out, who); });
  } else {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    EXPECT_EQ(
        std::sscanf(at, "%u-%u-%u %u:%u:%u.%u", &year, &month, &day, &hour, &minute, &second, &ms),
        7)
        << at;
    const platform::LocalTime began{static_cast<uint16_t>(year),  static_cast<uint8_t>(month),
                                    static_cast<uint8_t>(day),    static_cast<uint8_t>(hour),
                                    static_cast<uint8_t>(minute), static_cast<uint8_t>(second),
                                    static_cast<uint16_t>(ms)};
    context = support::Composed([&](protocol::TextBuilder& out) {
      protocol::PutContext(out, {who, began, took});
    });
  }
  record.insert(record.find('\n', 1), context);
  return record;
}

// The problems as "kind severity: text".
std::vector<std::string> Problems(const test::Built& b) {
  std::vector<std::string> out;
  for (const Problem& p : b.Model.Problems) {
    out.push_back(std::string(KindName(p.Kind)) + " " + std::string(SeverityName(p.Level)) + ": " +
                  p.Text);
  }
  return out;
}

// An incoming call answered and cleared normally, on PLCI 0x101 of ApplID 1.
std::string IncomingCall(unsigned start = 0) {
  return Block("CONNECT_IND", 1, 1, start,
               Addressed(0x101, {{"CIPValue", "0x10"},
                                 {"CalledPartyNumber", "<81>5550100"},
                                 {"CallingPartyNumber", "<01 80>0301234567"}})) +
         Block("CONNECT_RESP", 1, 1, start + 1, Addressed(0x101)) +
         Block("CONNECT_ACTIVE_IND", 1, 2, start + 2, Addressed(0x101)) +
         Block("CONNECT_ACTIVE_RESP", 1, 2, start + 3, Addressed(0x101)) +
         Block("DISCONNECT_IND", 1, 3, start + 50, Addressed(0x101, {{"Reason", "0x3490"}})) +
         Block("DISCONNECT_RESP", 1, 3, start + 51, Addressed(0x101));
}

TEST(Pairs, AnswersFindTheirRequests) {
  const test::Built b = Build(Block("LISTEN_REQ", 1, 1, 0, Addressed(0x1)) + IncomingCall(10) +
                              Block("LISTEN_CONF", 1, 1, 100, Addressed(0x1)));
  EXPECT_EQ(Problems(b), std::vector<std::string>{});
  ASSERT_EQ(b.Facts.size(), 8u);
  EXPECT_EQ(b.Facts[0].Partner, 0);
  EXPECT_EQ(b.Facts[2].Partner, -1) << "CONNECT_RESP answers CONNECT_IND";
  EXPECT_EQ(b.Facts[6].Partner, -1);
  EXPECT_EQ(b.Facts[7].Partner, -7) << "LISTEN_CONF answers LISTEN_REQ";
}

// A protocol and the problems found in it: messages left without their partner, and
// values that make a problem of their own.
struct ProblemCase {
  const char* title;
  std::string protocol;
  std::vector<std::string> problems;
};

class ProblemsFound : public testing::TestWithParam<ProblemCase> {};

TEST_P(ProblemsFound, AreTheOnesExpected) {
  EXPECT_EQ(Problems(Build(GetParam().protocol)), GetParam().problems);
}

std::string ProblemCaseName(const testing::TestParamInfo<ProblemCase>& param) {
  return param.param.title;
}

const Values kData = Addressed(0x10101, {{"DataLength", "0x9"}});

INSTANTIATE_TEST_SUITE_P(
    Unmatched, ProblemsFound,
    testing::Values(
        ProblemCase{"Unconfirmed",
                    Block("LISTEN_REQ", 1, 1, 0, Addressed(0x1)),
                    {"unconfirmed error: LISTEN_REQ not confirmed: no LISTEN_CONF with its number "
                     "follows"}},
        ProblemCase{"Unanswered",
                    Block("CONNECT_IND", 1, 0x8001, 0, Addressed(0x101)),
                    {"unanswered error: CONNECT_IND not answered: no CONNECT_RESP with its number "
                     "follows"}},
        ProblemCase{"OtherApplication",
                    Block("INFO_IND", 1, 5, 0, Addressed(0x101)) +
                        Block("INFO_RESP", 2, 5, 0, Addressed(0x101)),
                    {"unanswered error: INFO_IND not answered: no INFO_RESP with its number "
                     "follows"}},
        ProblemCase{"NumberUsedAgainFirst",
                    Block("FACILITY_REQ", 1, 7, 0, Addressed(0x1)) +
                        Block("FACILITY_REQ", 1, 7, 1, Addressed(0x1)) +
                        Block("FACILITY_CONF", 1, 7, 2, Addressed(0x1)),
                    {"unconfirmed error: FACILITY_REQ not confirmed: no FACILITY_CONF with its "
                     "number follows"}},
        ProblemCase{"DataByHandle",
                    Block("DATA_B3_REQ", 1, 4, 0, Addressed(0x10101, {{"DataHandle", "0x1"}})) +
                        Block("DATA_B3_CONF", 1, 4, 1, Addressed(0x10101, {{"DataHandle", "0x2"}})),
                    {"unconfirmed error: DATA_B3_REQ not confirmed: no DATA_B3_CONF with its "
                     "number and DataHandle follows"}},
        ProblemCase{
            "LateConnectAnswer",
            Block("CONNECT_IND", 1, 1, 100, Addressed(0x101)) +
                Block("CONNECT_RESP", 1, 1, 100 + 401, Addressed(0x101)),
            {"late warning: CONNECT_IND answered after 4.01 s, by CONNECT_RESP at line 14"}},
        ProblemCase{"InTime",
                    Block("CONNECT_IND", 1, 1, 100, Addressed(0x101)) +
                        Block("CONNECT_RESP", 1, 1, 100 + 400, Addressed(0x101)) +
                        Block("INFO_IND", 1, 2, 100, Addressed(0x101)) +
                        Block("INFO_RESP", 1, 2, 100 + 3000, Addressed(0x101)),
                    {}}),
    ProblemCaseName);

TEST(Pairs, ProblemsFoundLaterChangeTheirEntry) {
  const test::Built b =
      Build(Block("LISTEN_REQ", 1, 1, 0, Addressed(0x1)) + Call("CAPI_GET_MESSAGE", 0x1104, 1));
  EXPECT_EQ(b.Facts[0].Flags, 0u) << "not known when the REQ came";
  ASSERT_EQ(b.Model.Patches.size(), 1u);
  EXPECT_EQ(b.Model.Patches[0].Entry, 0u);
  EXPECT_EQ(b.Model.Patches[0].Flags, page::EntryFlag::Error);
}

INSTANTIATE_TEST_SUITE_P(
    ByValue, ProblemsFound,
    testing::Values(
        ProblemCase{"AcceptedButInfo",
                    Block("CONNECT_B3_REQ", 1, 1, 0, Addressed(0x101)) +
                        Block("CONNECT_B3_CONF", 1, 1, 0, Addressed(0x10101, {{"Info", "0x1"}})),
                    {"info warning: CONNECT_B3_CONF Info 0x0001 (NCPI not supported by the "
                     "current protocol, NCPI ignored)"}},
        ProblemCase{"InfoError",
                    Block("LISTEN_REQ", 1, 1, 0, Addressed(0x1)) +
                        Block("LISTEN_CONF", 1, 1, 0, Addressed(0x1, {{"Info", "0x2005"}})),
                    {"info error: LISTEN_CONF Info 0x2005 (No Listen resources available)"}},
        ProblemCase{"NormalClearings",
                    Block("DISCONNECT_B3_IND", 1, 3, 0, Addressed(0x10101)) +
                        Block("DISCONNECT_B3_RESP", 1, 3, 0, Addressed(0x10101)) +
                        Block("DISCONNECT_IND", 1, 1, 0, Addressed(0x101, {{"Reason", "0x0"}})) +
                        Block("DISCONNECT_RESP", 1, 1, 0, Addressed(0x101)) +
                        Block("DISCONNECT_IND", 1, 2, 0, Addressed(0x201, {{"Reason", "0x349f"}})) +
                        Block("DISCONNECT_RESP", 1, 2, 0, Addressed(0x201)),
                    {}},
        ProblemCase{
            "AbnormalClearings",
            Block("DISCONNECT_B3_IND", 1, 3, 0, Addressed(0x10101, {{"Reason_B3", "0x3301"}})) +
                Block("DISCONNECT_B3_RESP", 1, 3, 0, Addressed(0x10101)) +
                Block("DISCONNECT_IND", 1, 1, 0, Addressed(0x101, {{"Reason", "0x3491"}})) +
                Block("DISCONNECT_RESP", 1, 1, 0, Addressed(0x101)),
            {"disconnect error: DISCONNECT_B3_IND Reason_B3 0x3301 (Protocol error layer "
             "1 (broken line or B channel removed by signalling))",
             "disconnect error: DISCONNECT_IND Reason 0x3491 (ISDN cause 17: User busy)"}},
        ProblemCase{"RoutineResultsApart",
                    Call("CAPI_GET_MESSAGE", 0x1104, 1) + Call("CAPI_PUT_MESSAGE", 0x1103, 1) +
                        Call("CAPI_RELEASE", 0x1101, 9) + "\nCAPI_INSTALLED: FALSE\n",
                    {"result error: CAPI_RELEASE: 0x1101 (Illegal application number)",
                     "result error: CAPI_INSTALLED: FALSE"}},
        ProblemCase{
            "DecoderNotes",
            Block("UNKNOWN_0x14_0x81", 1, 6, 0, {{"Bytes", "<01>"}}) +
                Block("CONNECT_B3_IND", 1, 7, 0,
                      Addressed(0x10101, {{"NCPI", "<01> [cut: 1 of 9 bytes]"}})) +
                Block("CONNECT_B3_RESP", 1, 7, 0, Addressed(0x10101)) +
                Block("CONNECT_B3_ACTIVE_IND", 1, 11, 0, Addressed(0x10101)) +
                Block("CONNECT_B3_ACTIVE_RESP", 1, 11, 0, Addressed(0x10101)) +
                Block("DATA_B3_REQ", 1, 8, 0,
                      Addressed(0x10101, {{"Data", "0x412a30"}, {"DataLength", "0x9"}}),
                      {.TraceData = 2}) +
                Block("DATA_B3_CONF", 1, 8, 0, Addressed(0x10101)) +
                Block("DATA_B3_REQ", 1, 9, 0,
                      Addressed(0x10101, {{"DataLength", "0x9"}, {"Data64", "0x7ff612340000"}}),
                      {.Abi = capi::Abi::k64, .TraceData = 2}) +
                Block("DATA_B3_CONF", 1, 9, 0, Addressed(0x10101)) +
                Block("DATA_B3_IND", 1, 10, 0, Addressed(0x10101),
                      {.Abi = capi::Abi::k64, .End = 23}) +
                Block("DATA_B3_RESP", 1, 10, 0, Addressed(0x10101)),
            {"unknown warning: UNKNOWN_0x14_0x81",
             "cut error: CONNECT_B3_IND NCPI: [cut: 1 of 9 bytes]",
             "unreadable error: DATA_B3_REQ Data: [unreadable: 9 bytes at 0x412a30]",
             "unreadable error: DATA_B3_REQ Data64: [unreadable: 9 bytes at 0x7ff612340000]",
             "cut error: DATA_B3_IND Data64: [missing: message ends at byte 23]"}},
        ProblemCase{"DamagedAndForeign",
                    "Trace started by hand\n" + Register(1) + "MessageBuffer\n",
                    {"unparsed warning: line of no record: Trace started by hand",
                     "unparsed warning: line of no record: MessageBuffer"}}),
    ProblemCaseName);

TEST(Problems, BlockThatLostItsLastLinesIsIncomplete) {
  // Another writer's record right after the block's second line.
  std::string block = Block("DATA_B3_IND", 1, 3, 0,
                            Addressed(0x10101, {{"Data", "0x412a30"}, {"DataLength", "0x9"}}),
                            {.TraceData = 2, .Data = kHello});
  block = block.substr(0, block.find("  DataLength"));
  const test::Built b = Build(block + Call("CAPI_RELEASE", 0, 2));
  EXPECT_EQ(Problems(b), (std::vector<std::string>{
                             "incomplete warning: DATA_B3_IND ends before all its lines",
                             "unanswered error: DATA_B3_IND not answered: no DATA_B3_RESP with its "
                             "number and DataHandle follows"}));
  EXPECT_TRUE(b.Facts[0].Flags & page::EntryFlag::Incomplete);
  ASSERT_EQ(b.Model.Connections.size(), 1u);
  EXPECT_EQ(b.Model.Connections[0].BytesReceived, 9u) << "the bytes its data dump shows";
}

TEST(Problems, OfOneShapeInOneGroupAndCountedByTheirName) {
  // Three requests that go unconfirmed, two DATA_B3_CONF with one Info: "with
  // problems" counts each of them, whatever found the problem.
  const test::Built b = Build(
      Block("LISTEN_REQ", 1, 1, 0, Addressed(0x1)) + Block("LISTEN_REQ", 1, 2, 0, Addressed(0x1)) +
      Block("INFO_REQ", 1, 3, 0, Addressed(0x1)) +
      Block("DATA_B3_CONF", 1, 4, 0, Addressed(0x10101, {{"Info", "0x1008"}})) +
      Block("DATA_B3_CONF", 1, 5, 0, Addressed(0x10101, {{"Info", "0x1008"}})));
  std::vector<std::pair<uint32_t, std::string>> groups;
  for (const ProblemGroup& g : b.Model.ProblemGroups) groups.emplace_back(g.Count, g.Text);
  EXPECT_EQ(groups, (std::vector<std::pair<uint32_t, std::string>>{
                        {2, "LISTEN_REQ not confirmed: no LISTEN_CONF with its number follows"},
                        {1, "INFO_REQ not confirmed: no INFO_CONF with its number follows"},
                        {2, "DATA_B3_CONF Info 0x1008 (OS resource error (no memory))"}}));
  EXPECT_EQ(b.Model.ProblemGroups[0].FirstLine, 2u);
  EXPECT_EQ(b.Model.ProblemGroups[0].LastLine, 10u);
  EXPECT_EQ(b.Model.Problems[1].Group, 0u);
  EXPECT_EQ(b.Model.MessageCounts.at("LISTEN_REQ").Problems, 2u);
  EXPECT_EQ(b.Model.MessageCounts.at("DATA_B3_CONF").Problems, 2u);
}

TEST(Connections, OutgoingCallTakesThePlciOfItsConfirmation) {
  const test::Built b =
      Build(Block("CONNECT_REQ", 1, 2, 10,
                  Addressed(0x1, {{"CalledPartyNumber", "<80>1234"}, {"CIPValue", "0x1"}})) +
            Block("CONNECT_CONF", 1, 2, 11, Addressed(0x201)) +
            Block("CONNECT_ACTIVE_IND", 1, 0x8001, 20, Addressed(0x201)) +
            Block("CONNECT_ACTIVE_RESP", 1, 0x8001, 21, Addressed(0x201)) +
            Block("DISCONNECT_REQ", 1, 3, 30, Addressed(0x201)) +
            Block("DISCONNECT_CONF", 1, 3, 31, Addressed(0x201)) +
            Block("DISCONNECT_IND", 1, 0x8002, 350, Addressed(0x201, {{"Reason", "0x3490"}})) +
            Block("DISCONNECT_RESP", 1, 0x8002, 351, Addressed(0x201)));
  ASSERT_EQ(b.Model.Connections.size(), 1u);
  const Connection& c = b.Model.Connections[0];
  EXPECT_EQ(c.Way, Direction::Outgoing);
  EXPECT_EQ(c.Plci, 2u);
  EXPECT_EQ(c.Controller, 1u);
  EXPECT_EQ(c.Called, "1234");
  EXPECT_EQ(c.Cip, 1u);
  EXPECT_EQ(c.Messages, 8u);
  EXPECT_EQ(c.StartTime, 10u);
  EXPECT_EQ(c.EndTime, 351u);
  EXPECT_EQ(c.Result, Outcome::Cleared);
  EXPECT_EQ(c.OutcomeText,
            "cleared by the application: Reason 0x3490 (ISDN cause 16: Normal call clearing)");
  for (const EntryFacts& facts : b.Facts) EXPECT_EQ(facts.Connection, 1u);
}

struct OutcomeCase {
  const char* title;
  std::string protocol;
  Outcome result;
  std::string text;
};

class Outcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcomes, OfTheCall) {
  const test::Built b = Build(GetParam().protocol);
  ASSERT_FALSE(b.Model.Connections.empty());
  const Connection& c = b.Model.Connections.front();
  EXPECT_EQ(c.Result, GetParam().result);
  EXPECT_EQ(c.OutcomeText, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Outcomes,
    testing::Values(
        OutcomeCase{"NoPlci",
                    Block("CONNECT_REQ", 1, 5, 0, Addressed(0x1)) +
                        Block("CONNECT_CONF", 1, 5, 1, Addressed(0x1, {{"Info", "0x2003"}})),
                    Outcome::Failed, "failed: Info 0x2003 (No PLCI available)"},
        OutcomeCase{"NeverConfirmed", Block("CONNECT_REQ", 1, 5, 0, Addressed(0x1)),
                    Outcome::Failed, "failed: no CONNECT_CONF"},
        OutcomeCase{"Rejected",
                    Block("CONNECT_IND", 1, 1, 0, Addressed(0x101)) +
                        Block("CONNECT_RESP", 1, 1, 1, Addressed(0x101, {{"Reject", "0x3"}})) +
                        Block("DISCONNECT_IND", 1, 2, 2, Addressed(0x101, {{"Reason", "0x3491"}})) +
                        Block("DISCONNECT_RESP", 1, 2, 3, Addressed(0x101)),
                    Outcome::Rejected,
                    "rejected by the application: Reject 0x3 (Reject the call, user busy)"},
        OutcomeCase{"Busy",
                    Block("CONNECT_REQ", 1, 5, 0, Addressed(0x1)) +
                        Block("CONNECT_CONF", 1, 5, 1, Addressed(0x101)) +
                        Block("DISCONNECT_IND", 1, 2, 2, Addressed(0x101, {{"Reason", "0x3491"}})) +
                        Block("DISCONNECT_RESP", 1, 2, 3, Addressed(0x101)),
                    Outcome::Busy, "busy: Reason 0x3491 (ISDN cause 17: User busy)"},
        OutcomeCase{
            "LineBroken",
            IncomingCall().insert(IncomingCall().find("\nDISCONNECT_IND"),
                                  Block("DISCONNECT_B3_IND", 1, 9, 30,
                                        Addressed(0x10101, {{"Reason_B3", "0x3301"}})) +
                                      Block("DISCONNECT_B3_RESP", 1, 9, 31, Addressed(0x10101))),
            Outcome::CutOff,
            "cut off: Reason_B3 0x3301 (Protocol error layer 1 (broken line or B channel "
            "removed by signalling))"},
        OutcomeCase{"StillOpen",
                    Block("CONNECT_IND", 1, 1, 0, Addressed(0x101)) +
                        Block("CONNECT_RESP", 1, 1, 1, Addressed(0x101)),
                    Outcome::Open, "not cleared in this protocol"}),
    [](const testing::TestParamInfo<OutcomeCase>& param) {
      return std::string(param.param.title);
    });

TEST(Connections, IncomingCallWithItsNumbers) {
  const test::Built b = Build(IncomingCall());
  ASSERT_EQ(b.Model.Connections.size(), 1u);
  const Connection& c = b.Model.Connections[0];
  EXPECT_EQ(c.Way, Direction::Incoming);
  EXPECT_EQ(c.Calling, "0301234567");
  EXPECT_EQ(c.Called, "5550100");
  EXPECT_EQ(c.Cip, 16u);
  EXPECT_EQ(c.Result, Outcome::Cleared);
}

TEST(Connections, PlciUsedAgainAfterDisconnectIsANewConnection) {
  const test::Built b = Build(IncomingCall() + IncomingCall(100));
  ASSERT_EQ(b.Model.Connections.size(), 2u);
  EXPECT_EQ(b.Model.Connections[0].FirstEntry, 0u);
  EXPECT_EQ(b.Model.Connections[0].LastEntry, 5u);
  EXPECT_EQ(b.Model.Connections[1].FirstEntry, 6u);
}

TEST(Connections, ApplicationsAndControllersApart) {
  // Two applications offered the same call, and a second controller's PLCI 1.
  const test::Built b = Build(Block("CONNECT_IND", 1, 1, 0, Addressed(0x101)) +
                              Block("CONNECT_IND", 2, 1, 0, Addressed(0x101)) +
                              Block("CONNECT_IND", 1, 2, 0, Addressed(0x102)) +
                              Block("CONNECT_RESP", 2, 1, 0, Addressed(0x101)) +
                              Block("CONNECT_RESP", 1, 2, 0, Addressed(0x182)) +
                              Block("LISTEN_REQ", 1, 3, 0, Addressed(0x1)));
  ASSERT_EQ(b.Model.Connections.size(), 4u);
  EXPECT_EQ(b.Facts[0].Connection, 1u);
  EXPECT_EQ(b.Facts[1].Connection, 2u);
  EXPECT_EQ(b.Facts[3].Connection, 2u);
  // Bit 7 of the controller byte (external equipment) keeps the connection.
  EXPECT_EQ(b.Facts[4].Connection, 3u);
  EXPECT_EQ(b.Model.Connections[2].Controller, 2u);
  EXPECT_TRUE(b.Model.Connections[3].ControllerLevel);
}

TEST(Connections, DataRunsFoldWithTheirBytesAndOutstandingBlocks) {
  const auto req = [](unsigned number, unsigned handle) {
    return Block("DATA_B3_REQ", 1, number, 0,
                 Addressed(0x10101, {{"DataLength", "0x100"}, {"DataHandle", At(handle)}}));
  };
  const auto conf = [](unsigned number, unsigned handle, const char* info = "0x0") {
    return Block("DATA_B3_CONF", 1, number, 0,
                 Addressed(0x10101, {{"DataHandle", At(handle)}, {"Info", info}}));
  };
  const test::Built b =
      Build(Register(1, 0, 2) + Block("CONNECT_IND", 1, 1, 0, Addressed(0x101)) +
            Block("CONNECT_RESP", 1, 1, 0, Addressed(0x101)) +
            Block("CONNECT_B3_ACTIVE_IND", 1, 2, 0, Addressed(0x10101)) +
            Block("CONNECT_B3_ACTIVE_RESP", 1, 2, 0, Addressed(0x10101)) + req(10, 1) + req(11, 2) +
            req(12, 3) + conf(10, 1) + conf(11, 2, "0x300c") + conf(12, 3) +
            Block("DATA_B3_IND", 1, 3, 0, Addressed(0x10101, {{"DataLength", "0x9"}})) +
            Block("DATA_B3_RESP", 1, 3, 0, Addressed(0x10101)) +
            Block("DISCONNECT_B3_IND", 1, 4, 0, Addressed(0x10101)) +
            Block("DISCONNECT_B3_RESP", 1, 4, 0, Addressed(0x10101)) +
            Block("DATA_B3_IND", 1, 5, 0, Addressed(0x10101, {{"DataLength", "0x7"}})) +
            Block("DATA_B3_RESP", 1, 5, 0, Addressed(0x10101)));
  ASSERT_EQ(b.Model.Connections.size(), 1u);
  const Connection& c = b.Model.Connections[0];
  ASSERT_EQ(c.Folds.size(), 2u);
  const DataFold& fold = c.Folds[0];
  EXPECT_EQ(fold.FirstEntry, 5u);
  EXPECT_EQ(fold.LastEntry, 12u);
  EXPECT_EQ(fold.Messages, 8u);
  EXPECT_EQ(fold.BytesSent, 0x300u);
  EXPECT_EQ(fold.BytesReceived, 0x9u);
  EXPECT_EQ(fold.Problems, 2u) << "the third block outstanding, and the CONF that failed";
  EXPECT_EQ(c.Folds[1].Messages, 2u);
  EXPECT_EQ(c.BytesReceived, 0x10u);
  EXPECT_EQ(c.MostUnconfirmedData, 3u);
  EXPECT_EQ(c.MostUnansweredData, 1u);
  EXPECT_EQ(c.MaxBDataBlocks, 2u);
}

TEST(Connections, BytesOfThe64BitModule) {
  // The data block addressed by Data64 (Data is 0), dumped there with TraceData 2.
  const test::Built b = Build(
      Block("CONNECT_B3_ACTIVE_IND", 1, 1, 0, Addressed(0x10101)) +
      Block("CONNECT_B3_ACTIVE_RESP", 1, 1, 0, Addressed(0x10101)) +
      Block("DATA_B3_IND", 1, 2, 0,
            Addressed(0x10101, {{"DataLength", "0x9"}, {"DataHandle", "0x3"}}),
            {.Abi = capi::Abi::k64, .TraceData = 2, .Data = kHello}) +
      Block("DATA_B3_RESP", 1, 2, 0, Addressed(0x10101, {{"DataHandle", "0x3"}})) +
      Block(
          "DATA_B3_REQ", 1, 3, 0,
          Addressed(0x10101,
                    {{"DataLength", "0x100"}, {"DataHandle", "0x4"}, {"Data64", "0x7ff612340000"}}),
          {.Abi = capi::Abi::k64}) +
      Block("DATA_B3_CONF", 1, 3, 0, Addressed(0x10101, {{"DataHandle", "0x4"}})));
  EXPECT_EQ(Problems(b), std::vector<std::string>{});
  ASSERT_EQ(b.Model.Connections.size(), 1u);
  EXPECT_EQ(b.Model.Connections[0].BytesReceived, 9u);
  EXPECT_EQ(b.Model.Connections[0].BytesSent, 0x100u);
  EXPECT_EQ(b.Facts[5].Partner, -1) << "paired by DataHandle";
}

TEST(Runs, RegisteringAgainStartsARunAndNothingCrossesIt) {
  const test::Built b =
      Build(Register(1) + Block("LISTEN_REQ", 1, 1, 0, Addressed(0x1)) +
            Block("CONNECT_IND", 1, 0x8001, 10, Addressed(0x101)) + Call("CAPI_RELEASE", 0, 1) +
            Register(1) + Block("LISTEN_CONF", 1, 1, 20, Addressed(0x1)) +
            Block("CONNECT_RESP", 1, 0x8001, 21, Addressed(0x101)));
  ASSERT_EQ(b.Model.Runs.size(), 2u);
  EXPECT_EQ(b.Model.Runs[1].FirstEntry, 4u);
  EXPECT_EQ(b.Model.Runs[1].Why, "ApplID 1 registered again");
  EXPECT_EQ(Problems(b),
            (std::vector<std::string>{
                "unconfirmed error: LISTEN_REQ not confirmed: no LISTEN_CONF with its number "
                "follows",
                "unanswered error: CONNECT_IND not answered: no CONNECT_RESP with its number "
                "follows",
                "state error: CONNECT_RESP not allowed: ApplID 1 has no PLCI 0x101"}));
  ASSERT_EQ(b.Model.Applications.size(), 2u);
  EXPECT_EQ(b.Model.Applications[0].Run, 0u);
  EXPECT_EQ(b.Model.Applications[0].Released, 29u) << "its line";
  EXPECT_EQ(b.Model.Applications[1].Run, 1u);
  EXPECT_EQ(b.Model.Applications[1].Registered, 32u);
  ASSERT_EQ(b.Model.Connections.size(), 3u) << "the new registration has no call";
  EXPECT_EQ(b.Model.Connections[1].OutcomeText, "not cleared in its run");
  EXPECT_EQ(b.Model.Connections[2].Run, 1u);
  EXPECT_EQ(b.Facts[6].Connection, 3u);
  EXPECT_EQ(b.Facts[6].Partner, 0) << "no pair across runs";
}

TEST(Runs, TimeGoingBackStartsARun) {
  const test::Built b = Build(Block("LISTEN_REQ", 1, 1, 100000, Addressed(0x1)) +
                              Block("LISTEN_CONF", 1, 1, 99950, Addressed(0x1)) +
                              Block("LISTEN_REQ", 1, 2, 500, Addressed(0x1)) +
                              Block("LISTEN_CONF", 1, 2, 501, Addressed(0x1)));
  ASSERT_EQ(b.Model.Runs.size(), 2u) << "half a second back is threads, not a new start";
  EXPECT_EQ(b.Model.Runs[1].FirstEntry, 2u);
  EXPECT_EQ(b.Model.Runs[1].Why, "time stamps of ApplID 1 go back");
  EXPECT_EQ(b.Model.Runs[0].LastTimeText, "00:16:39:50");
  EXPECT_EQ(Problems(b), std::vector<std::string>{});
}

TEST(Context, EachProcessHasRunsOfItsOwn) {
  // Two processes at once, their records interleaved, then the first one starts
  // again; a request of one is never answered by the other.
  const char* at = "2024-05-06 07:08:09.123";
  const test::Built b = Build(By(Register(1), 100, 1, at) + By(Register(2), 200, 5, at) +
                              By(Block("LISTEN_REQ", 1, 1, 10, Addressed(0x1)), 100, 1) +
                              By(Block("LISTEN_REQ", 2, 1, 11, Addressed(0x1)), 200, 5) +
                              By(Block("LISTEN_CONF", 2, 1, 12, Addressed(0x1)), 200, 5) +
                              By(Block("LISTEN_CONF", 1, 1, 13, Addressed(0x1)), 100, 1) +
                              By(Block("CONNECT_IND", 1, 0x8001, 14, Addressed(0x101)), 100, 1) +
                              By(Block("CONNECT_RESP", 2, 0x8001, 15, Addressed(0x101)), 200, 5) +
                              By(Register(1), 100, 2, at) +
                              By(Block("LISTEN_REQ", 1, 2, 16, Addressed(0x1)), 100, 2) +
                              By(Block("LISTEN_CONF", 1, 2, 17, Addressed(0x1)), 100, 2));
  ASSERT_EQ(b.Model.Runs.size(), 3u);
  EXPECT_EQ(b.Model.Runs[0].Process, 100u);
  EXPECT_EQ(b.Model.Runs[1].Process, 200u);
  EXPECT_EQ(b.Model.Runs[1].Why, "process 200");
  EXPECT_EQ(b.Model.Runs[1].FirstEntry, 1u);
  EXPECT_EQ(b.Model.Runs[2].Process, 100u);
  EXPECT_EQ(b.Model.Runs[2].Why, "ApplID 1 registered again");
  const std::vector<uint32_t> runs = {0, 1, 0, 1, 1, 0, 0, 1, 2, 2, 2};
  ASSERT_EQ(b.Facts.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(b.Facts[i].Run, runs[i]) << i;
  EXPECT_EQ(b.Facts[5].Partner, -3) << "LISTEN_CONF of process 100 to its own LISTEN_REQ";
  EXPECT_EQ(b.Facts[4].Partner, -1);
  EXPECT_EQ(b.Facts[7].Partner, 0) << "no answer from another process";
  EXPECT_EQ(Problems(b),
            (std::vector<std::string>{
                "unanswered error: CONNECT_IND not answered: no CONNECT_RESP with its number "
                "follows",
                "state error: CONNECT_RESP not allowed: ApplID 2 has no PLCI 0x101"}));
  ASSERT_EQ(b.Model.Applications.size(), 3u);
  EXPECT_EQ(b.Model.Applications[1].ApplId, 2u);
  EXPECT_EQ(b.Model.Applications[1].Run, 1u);
  EXPECT_EQ(b.Model.Threads.size(), 3u);
  EXPECT_EQ(b.Model.Threads.at({100, 1}).Records, 4u);
  EXPECT_EQ(b.Model.Threads.at({200, 5}).FirstLine, 9u);
}

TEST(Context, RecordsWithoutContextAreARunOfTheirOwn) {
  const test::Built b = Build(Block("LISTEN_REQ", 1, 1, 10, Addressed(0x1)) +
                              By(Block("LISTEN_REQ", 2, 1, 11, Addressed(0x1)), 7, 8) +
                              Block("LISTEN_CONF", 1, 1, 12, Addressed(0x1)) + "stray\n");
  ASSERT_EQ(b.Model.Runs.size(), 2u);
  EXPECT_EQ(b.Model.Runs[0].Process, std::nullopt);
  EXPECT_EQ(b.Model.Runs[1].Why, "process 7");
  EXPECT_EQ(b.Facts[2].Partner, -2);
  EXPECT_EQ(b.Facts[3].Run, 0u) << "a line of no record in the run of the record before";
  EXPECT_EQ(b.Facts[1].Process, 7u);
  EXPECT_EQ(b.Facts[1].Thread, 8u);
  EXPECT_EQ(b.Facts[0].Process, 0u);
}

TEST(Context, TimesOfDay) {
  // A message block right after its call record on the same thread was traced as
  // the call ended; later ones are placed by their tick count.
  const std::string hello = "2024-05-06 23:59:59.990";
  const test::Built b = Build(By(Call("CAPI_PUT_MESSAGE", 0, 1), 3, 4, hello.c_str(), 4000) +
                              By(Block("LISTEN_REQ", 1, 1, 100, Addressed(0x1)), 3, 4) +
                              By(Block("LISTEN_CONF", 1, 1, 102, Addressed(0x1)), 3, 4) +
                              By(Call("CAPI_GET_MESSAGE", 0, 1), 3, 5, hello.c_str(), 0) +
                              By(Block("CONNECT_IND", 1, 0x8001, 105, Addressed(0x101)), 3, 6) +
                              By(Block("LISTEN_REQ", 1, 2, 103, Addressed(0x1)), 9, 9));
  const auto ms = [](unsigned h, unsigned m, unsigned s, unsigned milli) {
    return ((h * 60 + m) * 60 + s) * 1000 + milli + 1;
  };
  EXPECT_EQ(b.Facts[0].Clock, ms(23, 59, 59, 990));
  EXPECT_EQ(b.Facts[1].Clock, ms(23, 59, 59, 994)) << "the call's end";
  EXPECT_EQ(b.Facts[2].Clock, ms(0, 0, 0, 14)) << "20 ms later, past midnight";
  EXPECT_EQ(b.Facts[4].Clock, ms(0, 0, 0, 44)) << "another thread of the process";
  EXPECT_EQ(b.Facts[5].Clock, 0u) << "a process whose clock is not known";
  EXPECT_EQ(b.Model.Connections[1].StartClock, ms(0, 0, 0, 44));
}

TEST(Context, TheSlowestCallsOfEachKind) {
  std::string text;
  const unsigned took[] = {30, 7, 500, 7, 90, 1, 64, 2};
  for (unsigned t : took)
    text += By(Call("CAPI_PUT_MESSAGE", 0, 1), 1, 1, "2024-05-06 07:08:09.123", t);
  text += By(Call("CAPI_RELEASE", 0, 1), 1, 1, "2024-05-06 07:08:10.000", 12) +
          By(Call("CAPI_RELEASE", 0, 1), 1, 1) + Call("CAPI_RELEASE", 0, 1);
  const test::Built b = Build(text);
  const CallDurations& put = b.Model.Durations.at("CAPI_PUT_MESSAGE");
  EXPECT_EQ(put.Calls, 8u);
  EXPECT_EQ(put.TotalUs, 701u);
  std::vector<std::pair<uint64_t, uint32_t>> slowest;
  for (const SlowCall& c : put.Slowest) slowest.emplace_back(c.TookUs, c.Entry);
  EXPECT_EQ(slowest, (std::vector<std::pair<uint64_t, uint32_t>>{
                         {500, 2}, {90, 4}, {64, 6}, {30, 0}, {7, 1}}));
  EXPECT_EQ(put.Slowest[0].Line, 8u);
  EXPECT_EQ(put.Slowest[0].At, "2024-05-06 07:08:09.123");
  EXPECT_EQ(b.Model.Durations.at("CAPI_RELEASE").Calls, 1u) << "only records with their time";
}

// The files of a rotation read as one: the second goes on where the first ended.
TEST(Files, PairsCallsAndStatesGoOnAcrossTheRotation) {
  const std::string first = Register(1) + Block("CONNECT_IND", 1, 1, 100, Addressed(0x101)) +
                            Block("CONNECT_RESP", 1, 1, 101, Addressed(0x101)) +
                            Block("CONNECT_ACTIVE_IND", 1, 2, 102, Addressed(0x101)) +
                            Block("CONNECT_ACTIVE_RESP", 1, 2, 103, Addressed(0x101)) +
                            Block("DISCONNECT_REQ", 1, 5, 200, Addressed(0x101));
  const std::string second = Block("DISCONNECT_CONF", 1, 5, 201, Addressed(0x101)) +
                             Block("CONNECT_B3_REQ", 1, 6, 202, Addressed(0x101)) +
                             Block("DISCONNECT_IND", 1, 3, 203, Addressed(0x101)) +
                             Block("DISCONNECT_RESP", 1, 3, 204, Addressed(0x101));
  const test::Built b = test::BuildFiles({first, second});
  const auto firstLines = static_cast<uint32_t>(std::count(first.begin(), first.end(), '\n'));
  ASSERT_EQ(b.Model.Runs.size(), 1u);
  ASSERT_EQ(b.Model.Connections.size(), 1u) << "one call across the two files";
  const Connection& call = b.Model.Connections[0];
  EXPECT_LE(call.FirstLine, firstLines);
  EXPECT_GT(call.LastLine, firstLines);
  EXPECT_TRUE(call.OutcomeText.starts_with("cleared by the application")) << call.OutcomeText;
  EXPECT_EQ(b.Facts[6].Partner, -1) << "the DISCONNECT_CONF in the second file to its REQ";
  // The state comes from the first file, and the problem names its line there.
  const std::size_t request = first.find("DISCONNECT_REQ");
  const std::string line =
      std::to_string(std::count(first.begin(), first.begin() + request, '\n') + 1);
  EXPECT_EQ(Problems(b),
            (std::vector<std::string>{
                "state error: CONNECT_B3_REQ not allowed: PLCI 0x101 is being cleared (since "
                "DISCONNECT_REQ at line " +
                    line + " of capi2032.1.prt)",
                "unconfirmed error: CONNECT_B3_REQ not confirmed: no CONNECT_B3_CONF with its "
                "number follows"}));
}

TEST(Files, ALaterFileThatDoesNotContinueBeginsARun) {
  const std::string first = Register(1) + Block("LISTEN_REQ", 1, 1, 100000, Addressed(0x1)) +
                            Block("CONNECT_IND", 1, 0x8001, 100001, Addressed(0x101));
  const std::string second = Call("CAPI_GET_MESSAGE", 0, 1) +
                             Block("LISTEN_CONF", 1, 1, 500, Addressed(0x1)) +
                             Block("CONNECT_RESP", 1, 0x8001, 501, Addressed(0x101));
  const test::Built b = test::BuildFiles({first, second});
  ASSERT_EQ(b.Model.Runs.size(), 2u);
  EXPECT_EQ(b.Model.Runs[1].FirstEntry, 3u) << "from the file's first record";
  EXPECT_EQ(b.Model.Runs[1].Why,
            "capi2032.prt does not continue capi2032.1.prt: its time stamps go back from "
            "00:16:40:01 to 00:00:05:00");
  EXPECT_EQ(b.Facts[4].Partner, 0) << "nothing paired across the files";
  EXPECT_EQ(b.Model.Connections[1].OutcomeText, "not cleared in its file");
  EXPECT_EQ(Problems(b),
            (std::vector<std::string>{
                "unconfirmed error: LISTEN_REQ not confirmed: no LISTEN_CONF with its number "
                "follows",
                "unanswered error: CONNECT_IND not answered: no CONNECT_RESP with its number "
                "follows"}));
}

// Whether a second file continues the first, by the clocks where the first ends
// and the second begins: the tick count of the message blocks and, with the
// writers' context, the time of day (with its date) at which the calls began.
struct Continuation {
  const char* title;
  unsigned lastTicks, firstTicks;
  const char* lastAt;  // null: no context
  const char* firstAt;
  const char* why;  // of the second run, or null when the second file continues
};

class Continues : public testing::TestWithParam<Continuation> {};

TEST_P(Continues, ByTheClocks) {
  const Continuation& c = GetParam();
  const auto record = [&](std::string text, const char* at) {
    return at == nullptr ? text : By(std::move(text), 7, 1, at);
  };
  const std::string first =
      record(Call("CAPI_PUT_MESSAGE", 0, 1), c.lastAt) +
      (c.lastAt ? By(Block("LISTEN_REQ", 1, 1, c.lastTicks, Addressed(0x1)), 7, 1)
                : Block("LISTEN_REQ", 1, 1, c.lastTicks, Addressed(0x1)));
  const std::string second =
      record(Call("CAPI_GET_MESSAGE", 0, 1), c.firstAt) +
      (c.firstAt ? By(Block("LISTEN_CONF", 1, 1, c.firstTicks, Addressed(0x1)), 7, 1)
                 : Block("LISTEN_CONF", 1, 1, c.firstTicks, Addressed(0x1)));
  const test::Built b = test::BuildFiles({first, second});
  if (c.why == nullptr) {
    EXPECT_EQ(b.Model.Runs.size(), 1u);
    EXPECT_EQ(b.Facts[3].Partner, -2) << "the LISTEN_CONF answers the REQ of the first file";
  } else {
    ASSERT_EQ(b.Model.Runs.size(), 2u);
    EXPECT_EQ(b.Model.Runs[1].Why, c.why);
    EXPECT_EQ(b.Model.Runs[1].FirstEntry, 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Continues,
    testing::Values(
        Continuation{"TicksGoOn", 1000, 1001, nullptr, nullptr, nullptr},
        Continuation{"AnHourLaterOnAQuietServer", 1000, 361000, nullptr, nullptr, nullptr},
        Continuation{"ThreadsHalfASecondApart", 1000, 950, nullptr, nullptr, nullptr},
        Continuation{"TicksGoBack", 1000, 899, nullptr, nullptr,
                     "capi2032.prt does not continue capi2032.1.prt: its time stamps go back "
                     "from 00:00:10:00 to 00:00:08:99"},
        Continuation{"TheNextDay", 1000, 1001, "2024-05-06 23:59:59.990", "2024-05-07 00:00:00.010",
                     nullptr},
        Continuation{"TheEndOfSummerTime", 1000, 1001, "2024-10-27 02:59:59.990",
                     "2024-10-27 02:00:00.010", nullptr},
        Continuation{"AnOlderDay", 1000, 1001, "2024-05-07 10:00:00.000", "2024-05-06 10:00:00.000",
                     "capi2032.prt does not continue capi2032.1.prt: the times of its calls go "
                     "back from 2024-05-07 10:00:00.000 to 2024-05-06 10:00:00.000"}),
    [](const testing::TestParamInfo<Continuation>& c) { return c.param.title; });

TEST(Summary, ApplicationsCountsAndExplainedValues) {
  const test::Built b =
      Build(Register(3) + Register(0, 0x1001) +
            Block("CONNECT_IND", 3, 1, 100, Addressed(0x101, {{"CIPValue", "0x1"}})) +
            Block("CONNECT_IND", 4, 1, 250, Addressed(0x101, {{"CIPValue", "0x1"}})) +
            Block("CONNECT_RESP", 3, 1, 300, Addressed(0x101, {{"B1protocol", "0x1"}})) +
            Call("CAPI_RELEASE", 0, 3) + Call("CAPI_GET_MESSAGE", 0x1104, 3));
  ASSERT_EQ(b.Model.Applications.size(), 2u) << "none for the failed registration";
  EXPECT_EQ(b.Model.Applications[0].ApplId, 3u);
  EXPECT_EQ(b.Model.Applications[0].Registered, 2u) << "its line";
  EXPECT_EQ(b.Model.Applications[0].MaxBDataBlocks, 7u);
  EXPECT_EQ(b.Model.Applications[0].Messages, 2u);
  EXPECT_EQ(b.Model.Applications[1].ApplId, 4u);
  EXPECT_EQ(b.Model.Applications[1].Registered, std::nullopt);
  EXPECT_EQ(b.Facts[1].ApplId, page::NoApplId::Value);
  EXPECT_EQ(b.Facts[5].ApplId, 3u);
  EXPECT_EQ(b.Facts[5].Time, 300u) << "a call has the time of the message before it";
  EXPECT_TRUE(b.Facts[5].Flags & page::EntryFlag::NoTime);
  EXPECT_EQ(b.Model.QueueEmpty, 1u);
  EXPECT_EQ(b.Model.CallCounts.at("CAPI_REGISTER").Count, 2u);
  EXPECT_EQ(b.Model.CallCounts.at("CAPI_REGISTER").Problems, 1u);
  EXPECT_EQ(b.Model.MessageCounts.at("CONNECT_IND").Count, 2u);
  EXPECT_EQ(b.Model.MessageCounts.at("CONNECT_IND").First, 16u) << "its line";
  const auto& cip = b.Model.Explained.at("CIPValue").at(1);
  EXPECT_EQ(cip.Meaning, "Speech");
  EXPECT_EQ(cip.Count, 2u);
  EXPECT_EQ(cip.First, 18u) << "the line of the value";
  EXPECT_EQ(b.Model.Explained.at("B1protocol").at(1).Count, 1u) << "members count too";
  EXPECT_EQ(b.Model.Explained.at("Result").at(0x1001).Meaning, "Too many applications");
  EXPECT_EQ(b.Model.Names[b.Facts[0].Name], "CAPI_REGISTER");
}

}  // namespace
}  // namespace capi_report
