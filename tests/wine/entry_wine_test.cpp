// The built module beside the simulated library, called as a CAPI application calls
// it; every check reads the bytes of its protocol file (c:\capi2032.prt, or
// c:\capi2064.prt for the 64-bit module).
#include <string>

#include "tests/wine/dll_fixture.h"

namespace {

using namespace entry;
using wine::DllTest;
using wine::Options;

class RecordTest : public DllTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, ForwardsAndRecords) {
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(GetParam().call(world_), GetParam().result);
  EXPECT_EQ(MaskTimes(Protocol()), Stored(GetParam().protocol));
}
INSTANTIATE_TEST_SUITE_P(Dll, RecordTest, testing::ValuesIn(kRecordCases), CaseName<RecordCase>);

// TraceAll as changed in the copy of the module file.
class ConditionTest : public DllTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, RecordsOnlyWhatTheConditionAsks) {
  ASSERT_NO_FATAL_FAILURE(Load({.traceAll = GetParam().traceAll}));
  std::string expected;
  EXPECT_EQ(RunCondition(world_, GetParam(), expected), GetParam().result);
  EXPECT_EQ(MaskTimes(Protocol()), Stored(expected));
}
INSTANTIATE_TEST_SUITE_P(Dll, ConditionTest, testing::ValuesIn(kConditionCases),
                         CaseName<ConditionCase>);

// An original library that exports none of the eleven names.
class MissingTest : public DllTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTest, AnswersNotInstalledAndRecordsIt) {
  ASSERT_NO_FATAL_FAILURE(Load({.traceAll = 0}, wine::bareFile));
  EXPECT_EQ(GetParam().call(world_.capi), GetParam().result);
  EXPECT_EQ(Protocol(), Stored(GetParam().protocol));
}
INSTANTIATE_TEST_SUITE_P(Dll, MissingTest, testing::ValuesIn(kMissingCases), CaseName<MissingCase>);

// The DATA_B3_IND of nine bytes "Hello 1" CR LF under each TraceData value, laid out
// as a process of the module's width lays it out: in a 64-bit one Data is 0 and
// Data64 holds the address.
struct TraceDataCase {
  const char* name;
  uint8_t traceData;
  bool block;
  bool dump;  // the data block's line shows the bytes instead of the address
};

class TraceDataTest : public DllTest, public testing::WithParamInterface<TraceDataCase> {};

TEST_P(TraceDataTest, DecidesWhetherAndHowDataB3IsShown) {
  ASSERT_NO_FATAL_FAILURE(Load({.traceData = GetParam().traceData}));
  static const char kData[] = "Hello 1\r\n";
  world_.queue(
      capi::Message(1, capi::kDataB3, capi::kInd, 10).Dword(0x10101).DataB3(kData, 9, 3).data());
  void* message = nullptr;
  EXPECT_EQ(world_.capi.CAPI_GET_MESSAGE(1, &message), 0u);

  const bool wide = capi::kThisModule.MessageAbi == capi::Abi::k64;
  char address[32];
  std::snprintf(address, sizeof address, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(kData)));
  const std::string block = GetParam().dump ? "Hello 1<0d 0a>" : address;
  std::string expected = "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n";
  if (GetParam().block) {
    expected += std::string("\nDATA_B3_IND                ID=001 #0x000a LEN=") +
                (wide ? "0030" : "0022") +
                "     hh:mm:ss:cc\n"
                "  Controller/PLCI/NCCI            = 0x10101\n"
                "  Data                            = " +
                (wide ? "0x0" : block) +
                "\n"
                "  DataLength                      = 0x9\n"
                "  DataHandle                      = 0x3\n"
                "  Flags                           = 0x0\n";
    if (wide) expected += "  Data64                          = " + block + "\n";
  }
  EXPECT_EQ(MaskTimes(Protocol()), Stored(expected));
}
INSTANTIATE_TEST_SUITE_P(Dll, TraceDataTest,
                         testing::Values(TraceDataCase{"Off", 0, false, false},
                                         TraceDataCase{"Address", 1, true, false},
                                         TraceDataCase{"Contents", 2, true, true}),
                         CaseName<TraceDataCase>);

// CloseProt 1: each record is in the file when its call returns. CloseProt 0: the
// file stays open and the records reach it at the latest when it is closed.
TEST_F(DllTest, CloseProtSetPutsEachRecordInTheFileAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Load({.closeProt = 1}));
  world_.capi.CAPI_RELEASE(1);
  EXPECT_EQ(Protocol(), Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n"));
  world_.capi.CAPI_RELEASE(2);
  EXPECT_EQ(Protocol(), Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n"
                               "\nCAPI_RELEASE: 0x0000\nApplID 2\n"));
}

TEST_F(DllTest, CloseProtClearedWritesTheRecordsWhenTheFileIsClosed) {
  ASSERT_NO_FATAL_FAILURE(Load({.closeProt = 0}));
  world_.capi.CAPI_RELEASE(1);
  world_.capi.CAPI_INSTALLED();
  EXPECT_EQ(Protocol(), "");
  Unload();
  EXPECT_EQ(Protocol(), Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n\nCAPI_INSTALLED: TRUE\n"));
}

TEST_F(DllTest, FourThreadsCallingAtOnceLeaveEveryRecordWhole) {
  ASSERT_NO_FATAL_FAILURE(Load());
  constexpr int kThreads = 4, kRounds = 100;
  CallFromThreads(world_, kThreads, kRounds);
  Unload();
  ExpectWholeRecords(Protocol(), kThreads, kRounds);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: wine_entry_tests MODULE LIBRARY BARE_LIBRARY\n");
    return 2;
  }
  wine::tracerFile = wine::WindowsPath(argv[1]);
  wine::simFile = wine::WindowsPath(argv[2]);
  wine::bareFile = wine::WindowsPath(argv[3]);
  return RUN_ALL_TESTS();
}
