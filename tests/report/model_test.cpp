// What the report makes of a protocol: connections, folded data, problems, counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/report/report_test_support.h"
#include "tools/capi-report/report_model.h"

namespace capi_report {
namespace {

// A message block as the module lays it out; params are "Name=value" or, for the
// members of a struct, " Name=value" after a "Name" line of its own.
std::string Block(const char* name, unsigned applId, unsigned number, unsigned hundredths,
                  const std::vector<std::string>& params) {
  char header[128];
  std::snprintf(header, sizeof header, "\n%-26s ID=%03u #0x%04x LEN=%04u     %02u:%02u:%02u:%02u\n",
                name, applId, number, 12u, hundredths / 360000, hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
  std::string text = header;
  for (const std::string& p : params) {
    const bool member = p[0] == ' ';
    const std::string body = member ? p.substr(1) : p;
    const std::size_t equals = body.find('=');
    const int width = member ? 30 : 31;
    char line[256];
    if (equals == std::string::npos) {
      std::snprintf(line, sizeof line, "  %-*s\n", width, body.c_str());
    } else {
      std::snprintf(line, sizeof line, "%s%-*s = %s\n", member ? "   " : "  ", width,
                    body.substr(0, equals).c_str(), body.substr(equals + 1).c_str());
    }
    text += line;
  }
  return text;
}

std::string Addr(unsigned address) {
  char text[32];
  std::snprintf(text, sizeof text, "Controller/PLCI/NCCI=0x%x", address);
  return text;
}

std::string Call(const char* name, unsigned result, unsigned applId) {
  char text[128];
  std::snprintf(text, sizeof text, "\n%s: 0x%04X\nApplID %u\n", name, result, applId);
  return text;
}

struct Built {
  Protocol protocol;
  ReportModel model;
};

Built Build(const std::string& text) {
  Built b{test::Parse(text), {}};
  b.model = BuildReportModel(b.protocol);
  return b;
}

// The message names of a connection, folded runs as "DATA_B3*N".
std::string Rows(const Built& b, const Connection& c) {
  std::string text;
  for (const DiagramRow& row : c.Rows) {
    if (!text.empty()) text += ' ';
    if (row.Folded()) {
      text += "DATA_B3*" + std::to_string(row.End - row.Begin);
    } else {
      text += b.protocol.Records[c.Messages[row.Begin]].Message()->Name;
    }
  }
  return text;
}

TEST(Connections, OutgoingCallTakesThePlciOfItsConfirmation) {
  const Built b = Build(Block("LISTEN_REQ", 1, 1, 0, {Addr(0x1)}) +
                        Block("LISTEN_CONF", 1, 1, 0, {Addr(0x1), "Info=0x0"}) +
                        Block("CONNECT_REQ", 1, 2, 10, {Addr(0x1), "CIPValue=0x2"}) +
                        Block("CONNECT_CONF", 1, 2, 11, {Addr(0x201), "Info=0x0"}) +
                        Block("CONNECT_ACTIVE_IND", 1, 0x8001, 20, {Addr(0x201)}) +
                        Block("CONNECT_ACTIVE_RESP", 1, 0x8001, 21, {Addr(0x201)}) +
                        Block("DISCONNECT_REQ", 1, 3, 30, {Addr(0x201)}) +
                        Block("DISCONNECT_CONF", 1, 3, 31, {Addr(0x201), "Info=0x0"}) +
                        Block("DISCONNECT_IND", 1, 0x8002, 32, {Addr(0x201), "Reason=0x3490"}) +
                        Block("DISCONNECT_RESP", 1, 0x8002, 33, {Addr(0x201)}));
  ASSERT_EQ(b.model.Connections.size(), 2u);
  const Connection& listen = b.model.Connections[0];
  EXPECT_TRUE(listen.ControllerLevel);
  EXPECT_EQ(Rows(b, listen), "LISTEN_REQ LISTEN_CONF");
  const Connection& call = b.model.Connections[1];
  EXPECT_FALSE(call.ControllerLevel);
  EXPECT_EQ(call.ApplId, 1u);
  EXPECT_EQ(call.Controller, 1u);
  EXPECT_EQ(call.Plci, 2u);
  EXPECT_EQ(Rows(b, call),
            "CONNECT_REQ CONNECT_CONF CONNECT_ACTIVE_IND CONNECT_ACTIVE_RESP DISCONNECT_REQ "
            "DISCONNECT_CONF DISCONNECT_IND DISCONNECT_RESP");
  EXPECT_EQ(call.Reason, 0x3490u);
  EXPECT_FALSE(call.Failed);
  EXPECT_EQ(b.model.ConnectionOf[2], 1);
  EXPECT_TRUE(b.model.Problems.empty());
}

TEST(Connections, RefusedAttemptStandsAlone) {
  const Built b = Build(Block("CONNECT_REQ", 1, 5, 0, {Addr(0x1)}) +
                        Block("CONNECT_CONF", 1, 5, 1, {Addr(0x1), "Info=0x2003"}) +
                        Block("CONNECT_REQ", 1, 6, 2, {Addr(0x1)}));
  ASSERT_EQ(b.model.Connections.size(), 2u);
  EXPECT_EQ(Rows(b, b.model.Connections[0]), "CONNECT_REQ CONNECT_CONF");
  EXPECT_EQ(b.model.Connections[0].Plci, 0u);
  EXPECT_FALSE(b.model.Connections[0].ControllerLevel);
  EXPECT_TRUE(b.model.Connections[0].Failed);
  EXPECT_EQ(Rows(b, b.model.Connections[1]), "CONNECT_REQ") << "never confirmed";
  ASSERT_EQ(b.model.Problems.size(), 1u);
  EXPECT_EQ(b.model.Problems[0].Kind, ProblemKind::ConfInfo);
  EXPECT_EQ(b.model.Problems[0].Record, 1u);
  EXPECT_EQ(b.model.Problems[0].Text, "CONNECT_CONF Info 0x2003 (No PLCI available)");
}

TEST(Connections, PlciUsedAgainAfterDisconnectIsANewConnection) {
  const std::string call = Block("CONNECT_IND", 1, 1, 0, {Addr(0x101)}) +
                           Block("CONNECT_RESP", 1, 1, 0, {Addr(0x101), "Reject=0x3"}) +
                           Block("DISCONNECT_IND", 1, 2, 0, {Addr(0x101), "Reason=0x0"}) +
                           Block("DISCONNECT_RESP", 1, 2, 0, {Addr(0x101)});
  const Built b = Build(call + call);
  ASSERT_EQ(b.model.Connections.size(), 2u);
  EXPECT_EQ(b.model.Connections[0].Messages, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(b.model.Connections[1].Messages, (std::vector<uint32_t>{4, 5, 6, 7}));
}

TEST(Connections, ApplicationsAndControllersApart) {
  // Two applications offered the same call, and a second controller's PLCI 1.
  const Built b = Build(Block("CONNECT_IND", 1, 1, 0, {Addr(0x101)}) +
                        Block("CONNECT_IND", 2, 1, 0, {Addr(0x101)}) +
                        Block("CONNECT_IND", 1, 2, 0, {Addr(0x102)}) +
                        Block("CONNECT_RESP", 2, 1, 0, {Addr(0x101), "Reject=0x0"}) +
                        Block("DISCONNECT_IND", 1, 3, 0, {Addr(0x101), "Reason=0x3304"}) +
                        Block("CONNECT_RESP", 1, 2, 0, {Addr(0x182), "Reject=0x0"}));
  ASSERT_EQ(b.model.Connections.size(), 3u);
  EXPECT_EQ(b.model.Connections[0].Messages, (std::vector<uint32_t>{0, 4}));
  EXPECT_EQ(b.model.Connections[1].Messages, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(b.model.Connections[1].ApplId, 2u);
  // Bit 7 of the controller byte (external equipment) keeps the connection.
  EXPECT_EQ(b.model.Connections[2].Messages, (std::vector<uint32_t>{2, 5}));
  EXPECT_EQ(b.model.Connections[2].Controller, 2u);
  EXPECT_TRUE(b.model.Connections[0].Failed) << "another application got the call";
}

TEST(Connections, DataRunsFoldWithTheirBytes) {
  const auto data = [](const char* name, unsigned number, const char* length) {
    std::vector<std::string> params = {Addr(0x10101)};
    if (length != nullptr) {
      params.push_back("Data=0x412a30");
      params.push_back(std::string("DataLength=") + length);
    }
    if (std::string(name) == "DATA_B3_CONF") params.push_back("Info=0x300c");
    return Block(name, 1, number, 0, params);
  };
  const Built b = Build(Block("CONNECT_B3_ACTIVE_IND", 1, 1, 0, {Addr(0x10101)}) +
                        data("DATA_B3_IND", 2, "0x9") + data("DATA_B3_RESP", 2, nullptr) +
                        data("DATA_B3_REQ", 3, "0x100") + data("DATA_B3_CONF", 3, nullptr) +
                        data("DATA_B3_IND", 4, "0x1") +
                        Block("DISCONNECT_B3_IND", 1, 5, 0, {Addr(0x10101), "Reason_B3=0x3301"}) +
                        data("DATA_B3_IND", 6, "0x7"));
  ASSERT_EQ(b.model.Connections.size(), 1u);
  const Connection& c = b.model.Connections[0];
  EXPECT_EQ(Rows(b, c), "CONNECT_B3_ACTIVE_IND DATA_B3*5 DISCONNECT_B3_IND DATA_B3_IND");
  const DiagramRow& fold = c.Rows[1];
  EXPECT_EQ(fold.BytesSent, 0x100u);
  EXPECT_EQ(fold.BytesReceived, 0x9u + 0x1u);
  EXPECT_EQ(fold.Failures, 1u);
  EXPECT_FALSE(c.Rows[3].Folded());
  EXPECT_EQ(c.Nccis, (std::vector<uint32_t>{1}));
  EXPECT_TRUE(c.Failed);
  EXPECT_EQ(c.Reason, std::nullopt);
}

TEST(Problems, EachKindOnceAndRoutineResultsCountedApart) {
  const Built b =
      Build(Call("CAPI_GET_MESSAGE", 0x1104, 1) + Call("CAPI_PUT_MESSAGE", 0x1103, 1) +
            Call("CAPI_GET_MESSAGE", 0x1104, 1) + Call("CAPI_RELEASE", 0x1101, 9) +
            "\nCAPI_INSTALLED: FALSE\n" + Block("LISTEN_CONF", 1, 1, 0, {Addr(0x1), "Info=0x0"}) +
            Block("DATA_B3_CONF", 1, 1, 0, {Addr(0x10101), "DataHandle=0x1", "Info=0x1"}) +
            Block("DISCONNECT_IND", 1, 2, 0, {Addr(0x101), "Reason=0x349f"}) +
            Block("DISCONNECT_IND", 1, 3, 0, {Addr(0x101), "Reason=0x3491"}) +
            Block("DISCONNECT_B3_IND", 1, 4, 0, {Addr(0x10101), "Reason_B3=0x0"}) +
            Block("DISCONNECT_B3_IND", 1, 5, 0, {Addr(0x10101), "Reason_B3=0x3301"}) +
            Block("UNKNOWN_0x14_0x81", 1, 6, 0, {"Bytes=<01>"}) +
            Block("CONNECT_B3_IND", 1, 7, 0, {Addr(0x10101), "NCPI=<01> [cut: 1 of 9 bytes]"}) +
            "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 1024\n");
  std::vector<std::pair<ProblemKind, std::string>> problems;
  for (const Problem& p : b.model.Problems) problems.emplace_back(p.Kind, p.Text);
  const std::vector<std::pair<ProblemKind, std::string>> expected = {
      {ProblemKind::CallResult, "CAPI_RELEASE: 0x1101 (Illegal application number)"},
      {ProblemKind::CallResult, "CAPI_INSTALLED: FALSE"},
      {ProblemKind::ConfInfo,
       "DATA_B3_CONF Info 0x0001 (NCPI not supported by the current protocol, NCPI ignored)"},
      {ProblemKind::Disconnect, "DISCONNECT_IND Reason 0x3491 (ISDN cause 17: User busy)"},
      {ProblemKind::Disconnect,
       "DISCONNECT_B3_IND Reason_B3 0x3301 (Protocol error layer 1 (broken line or B channel "
       "removed by signalling))"},
      {ProblemKind::UnknownMessage, "UNKNOWN_0x14_0x81"},
      {ProblemKind::Marker, "CONNECT_B3_IND NCPI: [cut: 1 of 9 bytes]"},
      {ProblemKind::Incomplete, "record ends early"},
  };
  EXPECT_EQ(problems, expected);
  EXPECT_EQ(b.model.QueueEmpty, 2u);
  EXPECT_EQ(b.model.QueueFull, 1u);
  EXPECT_EQ(b.model.Calls.at("CAPI_GET_MESSAGE").Count, 2u);
  EXPECT_EQ(b.model.Calls.at("CAPI_GET_MESSAGE").Problems, 0u);
  EXPECT_EQ(b.model.Calls.at("CAPI_RELEASE").Problems, 1u);
  EXPECT_EQ(b.model.Messages.at("DISCONNECT_IND").Count, 2u);
  EXPECT_EQ(b.model.Messages.at("DISCONNECT_IND").Problems, 1u);
  EXPECT_EQ(b.model.Messages.at("DISCONNECT_IND").First, 7u);
}

TEST(Summary, ApplicationsTimeSpanAndExplainedValues) {
  const std::string registered =
      "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 1024\nmaxLogicalConnection 1\n"
      "maxBDataBlocks 2\nmaxBDataLen 128\nApplID 3\n";
  const Built b =
      Build(registered + Block("CONNECT_IND", 3, 1, 100, {Addr(0x101), "CIPValue=0x1"}) +
            Block("CONNECT_IND", 4, 1, 250, {Addr(0x101), "CIPValue=0x1"}) +
            Block("CONNECT_RESP", 3, 1, 300,
                  {Addr(0x101), "Reject=0x0", "BProtocol", " B1protocol=0x1"}) +
            Call("CAPI_RELEASE", 0, 3) + Call("CAPI_RELEASE", 0x1101, 5));
  ASSERT_EQ(b.model.Applications.size(), 2u);
  EXPECT_EQ(b.model.Applications[0].ApplId, 3u);
  EXPECT_EQ(b.model.Applications[0].Registered, 0u);
  EXPECT_EQ(b.model.Applications[0].Released, 4u);
  EXPECT_EQ(b.model.Applications[0].Messages, 2u);
  EXPECT_EQ(b.model.Applications[1].ApplId, 4u);
  EXPECT_EQ(b.model.Applications[1].Registered, std::nullopt);
  EXPECT_EQ(b.model.FirstTime, 100u);
  EXPECT_EQ(b.model.LastTime, 300u);
  EXPECT_EQ(b.model.FirstTimeText, "00:00:01:00");
  const auto& cip = b.model.Explained.at("CIPValue").at(1);
  EXPECT_EQ(cip.Meaning, "Speech");
  EXPECT_EQ(cip.Count, 2u);
  EXPECT_EQ(cip.First, 1u);
  EXPECT_EQ(b.model.Explained.at("B1protocol").at(1).Count, 1u) << "members count too";
  EXPECT_EQ(b.model.Explained.at("Result").at(0x1101).Meaning, "Illegal application number");
}

}  // namespace
}  // namespace capi_report
