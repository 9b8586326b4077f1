// Protocol text that the module's own code writes, read back: message blocks from
// the message trace formatter, call records from the exported entry points with
// the simulated library behind the fake platform.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "decoder/message_trace.h"
#include "interposer/entry_points.h"
#include "interposer/module_entry.h"
#include "interposer/option_block.h"
#include "protocol/protocol_writer.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/sim_capi/sim_fake_target.h"
#include "testing/sim_capi/sim_library.h"
#include "testing/support/capi_message.h"
#include "testing/support/linked_module.h"
#include "testing/support/scratch_folder.h"
#include "testing/support/whole_file.h"
#include "tests/entry/context_check.h"
#include "tests/report/report_test_support.h"

namespace capi_report {
namespace {

using capi::Members;
using capi::Message;

using support::ReadWholeFile;

class ScratchFolder : public testing::Test {
 protected:
  support::ScratchFolder folder_{"capi-report"};
  const std::string path_ = folder_.File("capi2032.prt");
};

// ---- message blocks through decoder::TraceMessage -------------------------------------

struct MessageTrip {
  const char* title;
  Message message;
  int32_t traceData;
  uint32_t ticks;
  std::vector<uint8_t> data;  // the block that Data points to; empty: unreadable
  uint16_t end;               // 0: the whole message
  const char* name;
  const char* time;
  std::string params;  // as test::Params writes them
};

class MessageRoundTrip : public ScratchFolder, public testing::WithParamInterface<MessageTrip> {};

TEST_P(MessageRoundTrip, ParsesBackToTheMessage) {
  const MessageTrip& c = GetParam();
  auto writer =
      std::make_unique<protocol::ProtocolWriter>(path_.c_str(), protocol::WriterSettings{});
  writer->OpenProtocol();
  ASSERT_TRUE(writer->IsOpen());
  const uint32_t size = static_cast<uint32_t>(c.message.size());
  const decoder::GivenData data{c.data.data(), c.data.size()};
  decoder::TraceMessage(*writer, c.message.data(), c.end != 0 ? c.end : size, c.ticks, c.traceData,
                        decoder::FromGiven(data));
  writer->CloseProtocol();

  const std::string text = ReadWholeFile(path_);
  ASSERT_NE(text.find("\r\n"), std::string::npos);
  const test::Parsed p = test::Parse(text);
  EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed[0].Text;
  ASSERT_EQ(p.Records.size(), 1u) << text;
  const MessageRecord* m = p.Records[0].Message();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, c.name);
  EXPECT_EQ(m->ApplId, capi::ApplIdOf(c.message.data()));
  EXPECT_EQ(m->Number, capi::NumberOf(c.message.data()));
  EXPECT_EQ(m->Length, capi::LengthOf(c.message.data()));
  EXPECT_EQ(m->Time, c.time);
  EXPECT_EQ(m->Hundredths, c.ticks / 10);
  EXPECT_EQ(test::Params(*m), c.params) << text;
}

constexpr uint32_t kTicks = 3723456;  // "01:02:03:45"

Message ConnectReq() {
  return Message(1, capi::kConnect, capi::kReq, 1)
      .Dword(1)
      .Word(2)
      .Struct(
          "\x80"
          "1234")
      .Struct(std::string_view("\x00\x81"
                               "5678",
                               6))
      .Empty()
      .Empty()
      .Nested(Members().Word(0).Word(1).Word(0).Empty().Empty().Empty())
      .Empty()
      .Empty()
      .Empty()
      .Empty();
}

Message DataB3(uint8_t subcommand) {
  return Message(1, capi::kDataB3, subcommand, 10)
      .Dword(0x10101)
      .Dword(0x412a30)
      .Word(9)
      .Word(3)
      .Word(0);
}

const std::vector<uint8_t> kHello = {0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x20, 0x31, 0x0d, 0x0a};

INSTANTIATE_TEST_SUITE_P(
    Formatter, MessageRoundTrip,
    testing::Values(
        MessageTrip{"ConnectReq",
                    ConnectReq(),
                    1,
                    kTicks,
                    {},
                    0,
                    "CONNECT_REQ",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x1 CIPValue=0x2 CalledPartyNumber=<80>1234 "
                    "CallingPartyNumber=<00 81>5678 CalledPartySubaddress=default "
                    "CallingPartySubaddress=default BProtocol{ B1protocol=0x0 B2protocol=0x1 "
                    "B3protocol=0x0 B1configuration=default B2configuration=default "
                    "B3configuration=default } BC=default LLC=default HLC=default "
                    "AdditionalInfo=default"},
        MessageTrip{"ConnectIndWithAdditionalInfo",
                    Message(1, capi::kConnect, capi::kInd, 0x8001)
                        .Dword(0x101)
                        .Word(2)
                        .Struct("\x81"
                                "5550100")
                        .Struct("\x01\x80"
                                "0301234567")
                        .Empty()
                        .Empty()
                        .Struct("\x88\x90")
                        .Empty()
                        .Empty()
                        .Nested(Members().Empty().Empty().Struct("call me back").Empty()),
                    1,
                    kTicks,
                    {},
                    0,
                    "CONNECT_IND",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x101 CIPValue=0x2 CalledPartyNumber=<81>5550100 "
                    "CallingPartyNumber=<01 80>0301234567 CalledPartySubaddress=default "
                    "CallingPartySubaddress=default BC=<88 90> LLC=default HLC=default "
                    "AdditionalInfo{ BChannelinformation=default Keypadfacility=default "
                    "Useruserdata=call me back Facilitydataarray=default }"},
        MessageTrip{"DataAddress", DataB3(capi::kInd), 1, kTicks, kHello, 0, "DATA_B3_IND",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x10101 Data=0x412a30 DataLength=0x9 DataHandle=0x3 "
                    "Flags=0x0"},
        MessageTrip{"DataDump", DataB3(capi::kInd), 2, kTicks, kHello, 0, "DATA_B3_IND",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x10101 Data=Hello 1<0d 0a> DataLength=0x9 "
                    "DataHandle=0x3 Flags=0x0"},
        MessageTrip{"DataUnreadable",
                    DataB3(capi::kReq),
                    2,
                    kTicks,
                    {},
                    0,
                    "DATA_B3_REQ",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x10101 Data=[unreadable: 9 bytes at 0x412a30] "
                    "DataLength=0x9 DataHandle=0x3 Flags=0x0"},
        MessageTrip{"StructCutShort",
                    Message(1, capi::kConnectB3, capi::kInd, 2).Dword(0x10101).Struct("abcde"),
                    1,
                    kTicks,
                    {},
                    15,
                    "CONNECT_B3_IND",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x10101 NCPI=ab [cut: 2 of 5 bytes]"},
        MessageTrip{"ValueMissing",
                    Message(1, capi::kDisconnect, capi::kInd, 7).Dword(0x101).Word(0x3490),
                    1,
                    kTicks,
                    {},
                    13,
                    "DISCONNECT_IND",
                    "01:02:03:45",
                    "Controller/PLCI/NCCI=0x101 Reason=[missing: message ends at byte 13]"},
        MessageTrip{"Unknown",
                    Message(2, 0x14, 0x81, 3).Word(0x0201).Struct("ab"),
                    1,
                    kTicks,
                    {},
                    0,
                    "UNKNOWN_0x14_0x81",
                    "01:02:03:45",
                    "Bytes=<01 02 02>ab"},
        MessageTrip{"LongNameAndHours",
                    Message(0xFFFF, 0x88, capi::kResp, 0xFFFF).Dword(0xFFFFFFFF),
                    1,
                    0xFFFFFFFF,
                    {},
                    0,
                    "CONNECT_B3_T90_ACTIVE_RESP",
                    "1193:02:47:29",
                    "Controller/PLCI/NCCI=0xffffffff"},
        MessageTrip{"LongStructForm",
                    Message(1, 0x80, capi::kReq, 4).Dword(1).Word(3).Struct(std::string(300, 'x')),
                    1,
                    kTicks,
                    {},
                    0,
                    "FACILITY_REQ",
                    "01:02:03:45",
                    ("Controller/PLCI/NCCI=0x1 FacilitySelector=0x3 FacilityRequestParameter=" +
                     std::string(300, 'x'))}),
    [](const testing::TestParamInfo<MessageTrip>& param) {
      return std::string(param.param.title);
    });

// ---- call records through the entry points ---------------------------------------------

class CallRoundTrip : public ScratchFolder {
 protected:
  void SetUp() override {
    support::LoadModuleAfresh(path_, options_);
    sim::InstallAsFakeTarget();
    script_ = sim::Reset();
    ASSERT_TRUE(interposer::ModuleEntry(interposer::kProcessAttach));
  }

  void TearDown() override { support::UnloadModule(); }

  // As shipped unless a test says otherwise: TraceAll 1 (every call recorded), TraceData 1,
  // CloseProt 1 (each record in the file when the call returns).
  support::OptionBytes options_;

  test::Parsed Parsed() const {
    test::Parsed p = test::Parse(ReadWholeFile(path_));
    EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed[0].Text;
    for (const Record& r : p.Records) EXPECT_FALSE(r.Incomplete) << r.Line;
    return p;
  }

  SimScript* script_ = nullptr;
};

using Values = std::vector<std::pair<std::string_view, std::string_view>>;

void ExpectCall(const Record& record, std::string_view name, std::optional<uint32_t> result,
                const Values& values) {
  const CallRecord* call = record.Call();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Name, name);
  EXPECT_EQ(call->Result, result);
  EXPECT_EQ(call->Values, values);
}

TEST_F(CallRoundTrip, EveryRecordedEntryPoint) {
  script_->ApplID = 42;
  uint32_t applId = 0;
  CAPI_REGISTER(3072, 2, 7, 2048, &applId);
  script_->Result[capi::Entry::CAPI_RELEASE] = 0x1101;
  CAPI_RELEASE(4294967295u);
  script_->Result[capi::Entry::CAPI_PUT_MESSAGE] = 0x1103;
  Message listen = Message(42, capi::kListen, capi::kReq, 1)
                       .Dword(1)
                       .Dword(0)
                       .Dword(0x1FFF03FF)
                       .Dword(0)
                       .Empty()
                       .Empty();
  CAPI_PUT_MESSAGE(42, listen.get());
  void* message = nullptr;
  CAPI_GET_MESSAGE(42, &message);  // empty queue: 0x1104
  script_->Result[capi::Entry::CAPI_WAIT_FOR_SIGNAL] = 0x12345678;
  CAPI_WAIT_FOR_SIGNAL(42);
  char text[64];
  CAPI_GET_MANUFACTURER(text);
  script_->Version[2] = 10;
  script_->Version[3] = 255;
  uint32_t version[4];
  CAPI_GET_VERSION(&version[0], &version[1], &version[2], &version[3]);
  CAPI_GET_SERIAL_NUMBER(text);
  script_->Result[capi::Entry::CAPI_GET_PROFILE] = 0x2002;
  uint8_t profile[64];
  for (uint8_t i = 0; i < 64; ++i) profile[i] = i;  // as the library fills it
  CAPI_GET_PROFILE(profile, 3);
  CAPI_INSTALLED();
  script_->Result[capi::Entry::CAPI_INSTALLED] = 0x1009;
  CAPI_INSTALLED();
  CAPI_MANUFACTURER(1, 2, 3, 4, 5);

  std::string profileLine;
  for (int i = 0; i < 64; ++i) {
    const char digits[] = "0123456789ABCDEF";
    profileLine += {digits[i >> 4], digits[i & 15], ' '};
  }
  const test::Parsed p = Parsed();
  ASSERT_EQ(p.Records.size(), 11u);
  ExpectCall(p.Records[0], "CAPI_REGISTER", 0,
             {{"MessageBufferSize", "3072"},
              {"maxLogicalConnection", "2"},
              {"maxBDataBlocks", "7"},
              {"maxBDataLen", "2048"},
              {"ApplID", "42"}});
  ExpectCall(p.Records[1], "CAPI_RELEASE", 0x1101, {{"ApplID", "4294967295"}});
  ExpectCall(p.Records[2], "CAPI_PUT_MESSAGE", 0x1103, {{"ApplID", "42"}});
  ExpectCall(p.Records[3], "CAPI_GET_MESSAGE", 0x1104, {{"ApplID", "42"}});
  ExpectCall(p.Records[4], "CAPI_WAIT_FOR_SIGNAL", 0x12345678, {{"ApplID", "42"}});
  ExpectCall(p.Records[5], "CAPI_GET_MANUFACTURER", 0, {{"Manufacturer", "Simulated CAPI"}});
  ExpectCall(p.Records[6], "CAPI_GET_VERSION", 0, {{"CAPI", "2.0"}, {"Manufacturer", "10.255"}});
  ExpectCall(p.Records[7], "CAPI_GET_SERIAL_NUMBER", 0, {{"SerialNumber", "0004711"}});
  ExpectCall(p.Records[8], "CAPI_GET_PROFILE", 0x2002,
             {{"Controller", "3"}, {"Profile", profileLine}});
  ExpectCall(p.Records[9], "CAPI_INSTALLED", 0, {{"Installed", "TRUE"}});
  ExpectCall(p.Records[10], "CAPI_INSTALLED", std::nullopt, {{"Installed", "FALSE"}});
}

TEST_F(CallRoundTrip, MessagesBesideTheirCalls) {
  Message listen = Message(1, capi::kListen, capi::kReq, 1)
                       .Dword(1)
                       .Dword(0)
                       .Dword(0x1FFF03FF)
                       .Dword(0)
                       .Empty()
                       .Empty();
  CAPI_PUT_MESSAGE(1, listen.get());
  Message disconnect = Message(1, capi::kDisconnect, capi::kInd, 7).Dword(0x101).Word(0x3490);
  sim::QueueMessage(disconnect.data());
  void* received = nullptr;
  CAPI_GET_MESSAGE(1, &received);

  const test::Parsed p = Parsed();
  ASSERT_EQ(p.Records.size(), 4u);
  ExpectCall(p.Records[0], "CAPI_PUT_MESSAGE", 0, {{"ApplID", "1"}});
  const MessageRecord* put = p.Records[1].Message();
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->Name, "LISTEN_REQ");
  EXPECT_EQ(put->Length, 26u);
  EXPECT_EQ(test::Params(*put),
            "Controller/PLCI/NCCI=0x1 InfoMask=0x0 CIPmask=0x1fff03ff CIPmask2=0x0 "
            "CallingPartyNumber=default CallingPartySubaddress=default");
  ExpectCall(p.Records[2], "CAPI_GET_MESSAGE", 0, {{"ApplID", "1"}});
  const MessageRecord* got = p.Records[3].Message();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Name, "DISCONNECT_IND");
  EXPECT_EQ(got->Number, 7u);
  EXPECT_EQ(got->Number32("Reason"), 0x3490u);
}

// TraceContext 1: the same records, each with its writer's context.
class ContextRoundTrip : public CallRoundTrip {
 protected:
  ContextRoundTrip() { options_.TraceContext = 1; }
};

TEST_F(ContextRoundTrip, EveryRecordWithTheCallersContext) {
  const std::string before = entry::LocalTimeNow();
  script_->DelayMs[capi::Entry::CAPI_RELEASE] = 30;
  CAPI_RELEASE(1);
  Message listen = Message(1, capi::kListen, capi::kReq, 1)
                       .Dword(1)
                       .Dword(0)
                       .Dword(0x1FFF03FF)
                       .Dword(0)
                       .Empty()
                       .Empty();
  CAPI_PUT_MESSAGE(1, listen.get());
  uint32_t otherThread = 0;
  std::thread([&] {
    otherThread = entry::CallerThreadId();
    CAPI_INSTALLED();
  }).join();
  const std::string after = entry::LocalTimeNow();

  const test::Parsed p = Parsed();
  ASSERT_EQ(p.Records.size(), 4u);
  ExpectCall(p.Records[0], "CAPI_RELEASE", 0, {{"ApplID", "1"}});
  ExpectCall(p.Records[3], "CAPI_INSTALLED", 0, {{"Installed", "TRUE"}});
  const uint32_t threads[] = {entry::CallerThreadId(), entry::CallerThreadId(),
                              entry::CallerThreadId(), otherThread};
  for (std::size_t i = 0; i < p.Records.size(); ++i) {
    const Record& r = p.Records[i];
    SCOPED_TRACE(r.Line);
    ASSERT_TRUE(r.Context.has_value());
    EXPECT_EQ(r.Context->Process, entry::CallerProcessId());
    EXPECT_EQ(r.Context->Thread, threads[i]);
    EXPECT_EQ(r.Context->Timed(), r.Call() != nullptr);
    if (!r.Context->Timed()) continue;
    EXPECT_GE(std::string(r.Context->At), before);
    EXPECT_LE(std::string(r.Context->At), after);
  }
  EXPECT_GE(p.Records[0].Context->TookUs, 30'000u);
  EXPECT_LT(p.Records[1].Context->TookUs, 30'000u);
}

// ---- a protocol written by the module under Wine ------------------------------------

// tests/report/context.prt (make_context_protocol.sh): two runs of the demo
// application, one process after the other, with TraceContext 1.
// The writer's note of the records it could not write, as the report reads it:
// a record of its own, a problem naming the count and its writer's process.
TEST_F(ScratchFolder, TheNoteOfLostRecordsIsAProblemOfItsOwn) {
  const std::string missing = folder_.File("missing");
  const std::string path = missing + "/capi2032.prt";
  {
    protocol::WriterSettings settings;
    settings.CloseProt = true;
    settings.NameWriters = true;
    protocol::ProtocolWriter writer(path.c_str(), settings);
    for (const char* text :
         {"\nCAPI_RELEASE: 0x0000\nApplID 1\n", "\nCAPI_RELEASE: 0x0000\nApplID 2\n"}) {
      protocol::ProtocolWriter::Record record(writer);
      record.Text().Put(text);
    }
    std::filesystem::create_directory(missing);
    protocol::ProtocolWriter::Record record(writer);
    record.Text().Put("\nCAPI_RELEASE: 0x0000\nApplID 3\n");
  }
  const test::Built b = test::Build(ReadWholeFile(path));
  ASSERT_EQ(b.Protocol.Records.size(), 2u) << ReadWholeFile(path);
  const Record& note = b.Protocol.Records[0];
  EXPECT_EQ(note.Type, Record::Kind::Lost);
  EXPECT_EQ(note.LostRecords, 2u);
  ASSERT_TRUE(note.Context);
  EXPECT_EQ(note.Context->Process, protocol::ThisThread().Process);
  ASSERT_EQ(b.Model.Problems.size(), 1u);
  EXPECT_EQ(b.Model.Problems[0].Kind, ProblemKind::Lost);
  EXPECT_EQ(b.Model.Problems[0].Text, "2 records lost in process " +
                                          std::to_string(protocol::ThisThread().Process) +
                                          ": the module could not write them");
}

TEST(ModuleSample, TheContextOfTwoProcessesIsReadWhole) {
  std::string text = ReadWholeFile(CAPI_CONTEXT_SAMPLE);
  ASSERT_FALSE(text.empty()) << CAPI_CONTEXT_SAMPLE;
  ASSERT_NE(text.find("\r\n"), std::string::npos);
  std::erase(text, '\r');  // Build reads it with LF and with CR LF line ends
  const test::Built built = test::Build(text);
  const test::Parsed& p = built.Protocol;
  EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed[0].Text;
  ASSERT_FALSE(p.Records.empty());
  std::map<uint32_t, std::set<uint32_t>> threads;  // by process
  uint32_t calls = 0;
  for (const Record& r : p.Records) {
    SCOPED_TRACE(r.Line);
    EXPECT_FALSE(r.Incomplete);
    ASSERT_TRUE(r.Context.has_value());
    EXPECT_EQ(r.Context->Timed(), r.Call() != nullptr);
    threads[r.Context->Process].insert(r.Context->Thread);
    calls += r.Call() != nullptr ? 1 : 0;
  }
  ASSERT_EQ(threads.size(), 2u);
  for (const auto& [process, ids] : threads) EXPECT_EQ(ids.size(), 1u) << process;
  // A run each, their threads and every call's duration.
  ASSERT_EQ(built.Model.Runs.size(), 2u);
  EXPECT_NE(built.Model.Runs[0].Process, built.Model.Runs[1].Process);
  EXPECT_EQ(built.Model.Threads.size(), 2u);
  uint32_t timed = 0;
  for (const auto& [name, durations] : built.Model.Durations) timed += durations.Calls;
  EXPECT_EQ(timed, calls);
  EXPECT_TRUE(built.Model.Problems.empty());
}

}  // namespace
}  // namespace capi_report
