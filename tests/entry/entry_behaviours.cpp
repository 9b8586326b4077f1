// What the entry points do, as an application sees it and as the protocol shows it: written
// once, run natively (entry_tests) and through the built module under Wine
// (wine_entry_tests), each against its EntryTest (entry_harness.h).
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/entry/entry_harness.h"

namespace {

using namespace entry;

class RecordTest : public EntryTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, ForwardsAndRecords) {
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(GetParam().call(installed_), GetParam().result);
  EXPECT_EQ(MaskTimes(Protocol()), Stored(GetParam().protocol));
}
INSTANTIATE_TEST_SUITE_P(Entry, RecordTest, testing::ValuesIn(kRecordCases), CaseName<RecordCase>);

// TraceAll as changed in the option record.
class ConditionTest : public EntryTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, RecordsOnlyWhatTheConditionAsks) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceAll = GetParam().traceAll}));
  std::string expected;
  EXPECT_EQ(RunCondition(installed_, GetParam(), expected), GetParam().result);
  EXPECT_EQ(MaskTimes(Protocol()), Stored(expected));
}
INSTANTIATE_TEST_SUITE_P(Entry, ConditionTest, testing::ValuesIn(kConditionCases),
                         CaseName<ConditionCase>);

// An original library that exports none of the eleven names. The result is recorded even
// where TraceAll 0 leaves routine ones out.
class MissingTest : public EntryTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTest, AnswersNotInstalledAndRecordsIt) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceAll = 0}, Original::kLackingEveryName));
  EXPECT_EQ(GetParam().call(installed_.capi), GetParam().result);
  EXPECT_EQ(Protocol(), Stored(GetParam().protocol));
}
INSTANTIATE_TEST_SUITE_P(Entry, MissingTest, testing::ValuesIn(kMissingCases),
                         CaseName<MissingCase>);

// Buffers of exactly the CAPI sizes, filled to the last byte without a NUL: the
// sanitizer builds catch any read beyond them.
TEST_F(EntryTest, TextsWithoutNulAreReadOnlyWithinTheirCapiBuffers) {
  ASSERT_NO_FATAL_FAILURE(Load());
  installed_.script->ManufacturerLength = 64;
  std::memset(installed_.script->Manufacturer, 'm', 64);
  installed_.script->SerialNumberLength = 8;
  std::memcpy(installed_.script->SerialNumber, "87654321", 8);
  const auto manufacturer = std::make_unique<char[]>(64);
  const auto serial = std::make_unique<char[]>(8);
  installed_.capi.CAPI_GET_MANUFACTURER(manufacturer.get());
  installed_.capi.CAPI_GET_SERIAL_NUMBER(serial.get());
  EXPECT_EQ(Protocol(), Stored("\nCAPI_GET_MANUFACTURER: 0x0000\n\"" + std::string(64, 'm') +
                               "\"\n\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"87654321\"\n"));
}

// CloseProt 1: each record is in the file when its call returns.
TEST_F(EntryTest, CloseProtSetPutsEachRecordInTheFileAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = 1}));
  installed_.capi.CAPI_RELEASE(1);
  EXPECT_EQ(Protocol(), Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n"));
  installed_.capi.CAPI_RELEASE(2);
  EXPECT_EQ(Protocol(), Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n"
                               "\nCAPI_RELEASE: 0x0000\nApplID 2\n"));
}

// CloseProt 0: the file stays open, and the records reach it at the latest when it is
// closed.
TEST_F(EntryTest, CloseProtClearedWritesTheRecordsWhenTheFileIsClosed) {
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = 0}));
  char serial[8];
  installed_.capi.CAPI_GET_SERIAL_NUMBER(serial);
  installed_.capi.CAPI_INSTALLED();
  EXPECT_EQ(Protocol(), "");
  Unload();
  EXPECT_EQ(Protocol(),
            Stored("\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"0004711\"\n\nCAPI_INSTALLED: TRUE\n"));
}

// CloseProt 0: what waits in the write buffer goes to the file when the application
// has nothing to do, and only then.
struct WaitCase {
  const char* name;
  capi::Result (*call)(const Installation& in);
  const char* record;  // the call's own record
  bool written;        // the records so far are in the file after the call
};

const WaitCase kWaitCases[] = {
    {"GetMessageQueueEmpty",
     [](const Installation& in) {
       void* message = nullptr;
       return in.capi.CAPI_GET_MESSAGE(1, &message);
     },
     "\nCAPI_GET_MESSAGE: 0x1104\nApplID 1\n", true},
    {"GetMessageFailing",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_GET_MESSAGE] = 0x1101;
       void* message = nullptr;
       return in.capi.CAPI_GET_MESSAGE(1, &message);
     },
     "\nCAPI_GET_MESSAGE: 0x1101\nApplID 1\n", true},
    {"GetMessageHandingOutAMessage",
     [](const Installation& in) {
       in.queue(DisconnectInd().data());
       void* message = nullptr;
       return in.capi.CAPI_GET_MESSAGE(1, &message);
     },
     "", false},
    {"WaitForSignal", [](const Installation& in) { return in.capi.CAPI_WAIT_FOR_SIGNAL(1); },
     "\nCAPI_WAIT_FOR_SIGNAL: 0x0000\nApplID 1\n", true},
    {"Release", [](const Installation& in) { return in.capi.CAPI_RELEASE(1); },
     "\nCAPI_RELEASE: 0x0000\nApplID 1\n", true},
    {"PutMessage",
     [](const Installation& in) {
       capi::Message m = ConnectReq();
       return in.capi.CAPI_PUT_MESSAGE(1, m.get());
     },
     "", false},
    {"Installed", [](const Installation& in) { return in.capi.CAPI_INSTALLED(); }, "", false},
};

class WaitTest : public EntryTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, WritesWhatWaitsWhenTheApplicationWaits) {
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = 0}));
  uint32_t v[4];
  installed_.capi.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]);
  ASSERT_EQ(Protocol(), "");
  GetParam().call(installed_);
  const std::string version = "\nCAPI_GET_VERSION: 0x0000\nCAPI 2.0\nManufacturer 1.0\n";
  EXPECT_EQ(Protocol(), GetParam().written ? Stored(version + GetParam().record) : "");
}
INSTANTIATE_TEST_SUITE_P(Entry, WaitTest, testing::ValuesIn(kWaitCases), CaseName<WaitCase>);

std::string CloseProtName(const testing::TestParamInfo<uint8_t>& param) {
  return param.param != 0 ? "CloseProt1" : "CloseProt0";
}

class ThreadTest : public EntryTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(ThreadTest, ConcurrentCallsLeaveEveryRecordWhole) {
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = GetParam()}));
  constexpr int kThreads = 4;
  CallFromThreads(installed_, kThreads, kThreadRounds);
  Unload();
  ExpectWholeRecords(Protocol(), kThreads, kThreadRounds);
}

// With TraceAll 0 a successful CAPI_PUT_MESSAGE writes its block alone, composed
// before the record lock is taken; blocks longer than the composing buffer take it
// half way. Every block must still arrive whole.
TEST_P(ThreadTest, BlocksWithoutCallRecordsStayWhole) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceAll = 0, .CloseProt = GetParam()}));
  constexpr int kThreads = 4;
  const int rounds = kThreadRounds * 3 / 5;
  std::map<std::string, int> wanted;
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    const auto id = static_cast<uint16_t>(t + 1);
    const std::string data(t % 2 == 0 ? 12 : 1500, static_cast<char>('a' + t));
    capi::Message info = capi::Members();
    info.Empty().Empty().Struct(data).Empty();
    auto message = std::make_shared<capi::Message>(id, capi::kDisconnect, capi::kReq, id);
    message->Dword(id).Nested(info);
    char header[128];
    std::snprintf(header, sizeof header,
                  "\nDISCONNECT_REQ             ID=%03u #0x%04x LEN=%04u     hh:mm:ss:cc\n", id, id,
                  static_cast<unsigned>(message->size()));
    wanted[Stored(
        std::string(header) + "  Controller/PLCI/NCCI            = 0x" + std::to_string(id) +
        "\n  AdditionalInfo                 \n   BChannelinformation            = default\n"
        "   Keypadfacility                 = default\n   Useruserdata                   = " +
        data + "\n   Facilitydataarray              = default\n")] = rounds;
    pool.emplace_back([this, id, message, rounds] {
      for (int r = 0; r < rounds; ++r) installed_.capi.CAPI_PUT_MESSAGE(id, message->get());
    });
  }
  for (std::thread& thread : pool) thread.join();
  Unload();

  const std::string text = MaskTimes(Protocol());
  for (std::size_t at = 0; at < text.size();) {
    auto match = wanted.end();
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      if (text.compare(at, it->first.size(), it->first) == 0) match = it;
    }
    ASSERT_NE(match, wanted.end())
        << "no whole block at byte " << at << ": " << text.substr(at, 80);
    match->second -= 1;
    at += match->first.size();
  }
  for (const auto& [block, left] : wanted) EXPECT_EQ(left, 0) << block;
}
INSTANTIATE_TEST_SUITE_P(Entry, ThreadTest, testing::Values(0, 1), CloseProtName);

}  // namespace
