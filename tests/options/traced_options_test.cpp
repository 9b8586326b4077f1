// A copy of the built module changed by capi-options, loaded beside the simulated
// library: what it writes to its protocol file follows the changed options.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capi/module.h"
#include "testing/sim_capi/sim_capi.h"
#include "testing/support/capi_message.h"
#include "testing/support/resolve_exports.h"
#include "tests/options/options_test_support.h"

namespace capi_options {
namespace {

namespace fs = std::filesystem;

const std::string ProtocolFile(capi::kThisModule.ProtocolPath);
const char* const Protocol = ProtocolFile.c_str();
const std::string MovedProtocolFile = ProtocolFile + ".moved";
const char* const MovedProtocol = MovedProtocolFile.c_str();

const char DataBlock[] = "Hello 1\r\n";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string TextOf(const char* file) {
  if (!fs::exists(file)) return "";
  const Bytes bytes = ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

struct Trace {
  std::string Protocol;  // the protocol file after the run
  std::string Moved;     // what went to the protocol file after it was moved aside
};

// Sets the options of a fresh copy with the tool, loads it beside the simulated
// library and plays one session: a CONNECT_B3_ACTIVE_IND and a DATA_B3_IND received,
// a DATA_B3_REQ sent, the empty queue polled, a signal waited for with 0 and with
// 0x1101. Halfway the protocol file is moved aside.
Trace RunTraced(const std::vector<std::string>& settings) {
  Trace trace;
  TestFolder folder;
  const fs::path tracer = folder.File(std::string(capi::kThisModule.ModuleName));
  fs::copy_file(CAPI_TEST_DLL, tracer);
  fs::copy_file(CAPI_SIM_DLL, folder.File(std::string(capi::kThisModule.OriginalName)));
  const ToolRun set = RunTool(tracer, settings);
  EXPECT_EQ(set.Status, 0) << set.Err;

  DeleteFileA(Protocol);
  DeleteFileA(MovedProtocol);
  HMODULE module = LoadLibraryA(tracer.string().c_str());
  EXPECT_NE(module, nullptr) << GetLastError();
  if (module == nullptr) return trace;
  HMODULE sim = GetModuleHandleA(capi::kThisModule.OriginalName.data());
  const auto reset = support::ResolveExport<SimResetFn>(sim, kSimResetName);
  const auto queue = support::ResolveExport<SimQueueMessageFn>(sim, kSimQueueMessageName);
  const capi::TargetEntryPoints capi = support::ResolveEntryPoints(module);
  const bool complete = reset && queue && support::ExportsEveryEntryPoint(capi);
  EXPECT_TRUE(complete);
  if (complete) {
    SimScript* script = reset();
    capi::Message active(1, capi::kConnectB3Active, capi::kInd, 10);
    active.Dword(0x00010101).Empty();
    capi::Message received(1, capi::kDataB3, capi::kInd, 11);
    received.Dword(0x00010101).DataB3(DataBlock, 9, 3);
    capi::Message sent(1, capi::kDataB3, capi::kReq, 12);
    sent.Dword(0x00010101).DataB3(DataBlock, 9, 4);
    queue(active.data());
    queue(received.data());

    void* message = nullptr;
    EXPECT_EQ(capi.CAPI_GET_MESSAGE(1, &message), 0u);
    EXPECT_EQ(capi.CAPI_GET_MESSAGE(1, &message), 0u);
    EXPECT_EQ(capi.CAPI_PUT_MESSAGE(1, sent.get()), 0u);
    EXPECT_EQ(capi.CAPI_GET_MESSAGE(1, &message), 0x1104u);
    EXPECT_EQ(capi.CAPI_WAIT_FOR_SIGNAL(1), 0u);
    MoveFileA(Protocol, MovedProtocol);
    script->Result[capi::Entry::CAPI_WAIT_FOR_SIGNAL] = 0x1101;
    EXPECT_EQ(capi.CAPI_WAIT_FOR_SIGNAL(1), 0x1101u);
  }
  FreeLibrary(module);
  trace.Protocol = TextOf(Protocol);
  trace.Moved = TextOf(MovedProtocol);
  DeleteFileA(Protocol);
  DeleteFileA(MovedProtocol);
  return trace;
}

// The line that shows the data block: Data's, or Data64's in a 64-bit process.
const std::string DataLabel = capi::kThisModule.MessageAbi == capi::Abi::k64
                                  ? "\r\n  Data64                          = "
                                  : "\r\n  Data                            = ";
const std::string DataAddressLine = DataLabel + "0x" + [] {
  char hex[32];
  snprintf(hex, sizeof hex, "%llx",
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(DataBlock)));
  return std::string(hex);
}() + "\r\n";
const std::string DataBytesLine = DataLabel + "Hello 1<0d 0a>\r\n";

std::string Everything(const Trace& trace) {
  return trace.Moved + trace.Protocol;
}

TEST(TracedOptionsTest, StoredDefaultsTraceEverything) {
  const std::string text = Everything(RunTraced({}));
  EXPECT_EQ(Count(text, "CONNECT_B3_ACTIVE_IND"), 1u) << text;
  EXPECT_EQ(Count(text, "DATA_B3_IND"), 1u);
  EXPECT_EQ(Count(text, "DATA_B3_REQ"), 1u);
  EXPECT_EQ(Count(text, DataAddressLine), 2u);
  EXPECT_EQ(Count(text, "\r\nCAPI_GET_MESSAGE: 0x0000\r\n"), 2u);
  EXPECT_EQ(Count(text, "\r\nCAPI_PUT_MESSAGE: 0x0000\r\n"), 1u);
  EXPECT_EQ(Count(text, "\r\nCAPI_GET_MESSAGE: 0x1104\r\n"), 1u);
  EXPECT_EQ(Count(text, "\r\nCAPI_WAIT_FOR_SIGNAL: 0x0000\r\n"), 1u);
  EXPECT_EQ(Count(text, "\r\nCAPI_WAIT_FOR_SIGNAL: 0x1101\r\n"), 1u);
}

TEST(TracedOptionsTest, TraceDataZeroLeavesDataB3Out) {
  const std::string text = Everything(RunTraced({"TraceData=0"}));
  EXPECT_EQ(Count(text, "DATA_B3"), 0u) << text;
  EXPECT_EQ(Count(text, "  Data "), 0u);
  EXPECT_EQ(Count(text, "CONNECT_B3_ACTIVE_IND"), 1u);
  // The call records stay.
  EXPECT_EQ(Count(text, "\r\nCAPI_GET_MESSAGE: 0x0000\r\n"), 2u);
  EXPECT_EQ(Count(text, "\r\nCAPI_PUT_MESSAGE: 0x0000\r\n"), 1u);
}

TEST(TracedOptionsTest, TraceDataTwoShowsTheDataBytes) {
  const std::string text = Everything(RunTraced({"TraceData=2"}));
  EXPECT_EQ(Count(text, DataBytesLine), 2u) << text;
  EXPECT_EQ(Count(text, DataAddressLine), 0u);
}

TEST(TracedOptionsTest, TraceAllZeroDropsTheRoutineRecords) {
  const std::string text = Everything(RunTraced({"TraceAll=0"}));
  EXPECT_EQ(Count(text, "CAPI_GET_MESSAGE:"), 0u) << text;
  EXPECT_EQ(Count(text, "CAPI_PUT_MESSAGE:"), 0u);
  EXPECT_EQ(Count(text, "CAPI_WAIT_FOR_SIGNAL: 0x0000"), 0u);
  // What is not routine stays: the failed wait and every message block.
  EXPECT_EQ(Count(text, "\r\nCAPI_WAIT_FOR_SIGNAL: 0x1101\r\n"), 1u);
  EXPECT_EQ(Count(text, "CONNECT_B3_ACTIVE_IND"), 1u);
  EXPECT_EQ(Count(text, "DATA_B3_IND"), 1u);
  EXPECT_EQ(Count(text, "DATA_B3_REQ"), 1u);
}

// Closed after every record, the protocol file is opened by name again, so records after
// the move land in a new file; kept open, they follow the moved one.
TEST(TracedOptionsTest, CloseProtDecidesWhereRecordsAfterAMoveGo) {
  const Trace closing = RunTraced({});
  EXPECT_EQ(closing.Protocol, "\r\nCAPI_WAIT_FOR_SIGNAL: 0x1101\r\nApplID 1\r\n");
  EXPECT_EQ(Count(closing.Moved, "CAPI_WAIT_FOR_SIGNAL: 0x1101"), 0u);

  const Trace open = RunTraced({"CloseProt=0"});
  EXPECT_EQ(open.Protocol, "");
  EXPECT_EQ(Count(open.Moved, "\r\nCAPI_WAIT_FOR_SIGNAL: 0x1101\r\n"), 1u) << open.Moved;
  EXPECT_EQ(Count(open.Moved, "DATA_B3_IND"), 1u);
}

}  // namespace
}  // namespace capi_options
