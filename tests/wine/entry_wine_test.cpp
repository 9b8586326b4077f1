// The built module beside the simulated library, called as a CAPI application calls
// it, where only Windows can show it: the data block's address in the process's own
// layout, the thread's last error, a thread killed inside the module, another process
// under the limit. Every check reads the bytes of its protocol file (c:\capi2032.prt, or
// c:\capi2064.prt for the 64-bit module); entry_behaviours.cpp holds what the module does
// on both platforms.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "testing/support/resolve_exports.h"
#include "testing/support/whole_file.h"
#include "tests/entry/entry_harness.h"
#include "tests/wine/wine_main.h"
#include "tests/wine/wine_paths.h"

namespace {

using namespace entry;

// The DATA_B3_IND of nine bytes "Hello 1" CR LF under each TraceData value, laid out
// as a process of the module's width lays it out: in a 64-bit one Data is 0 and
// Data64 holds the address.
struct TraceDataCase {
  const char* name;
  uint8_t traceData;
  bool block;
  bool dump;  // the data block's line shows the bytes instead of the address
};

class TraceDataTest : public EntryTest, public testing::WithParamInterface<TraceDataCase> {};

TEST_P(TraceDataTest, DecidesWhetherAndHowDataB3IsShown) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceData = GetParam().traceData}));
  static const char kData[] = "Hello 1\r\n";
  installed_.queue(
      capi::Message(1, capi::kDataB3, capi::kInd, 10).Dword(0x10101).DataB3(kData, 9, 3).data());
  void* message = nullptr;
  EXPECT_EQ(installed_.capi.CAPI_GET_MESSAGE(1, &message), 0u);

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

// Every entry point leaves the thread's last error as the library's call left it,
// whatever the tracer did afterwards: the protocol file kept open or opened for each
// record, already there or made anew. Where the library lacks the name, the last
// error stays as it was before the call.
struct LastErrorCase {
  const char* name;
  uint8_t closeProt;
  bool fileThere;  // the protocol file exists before each call
  bool bare;       // the library lacks all eleven names
  uint8_t traceContext = 0;
};

class LastErrorTest : public EntryTest, public testing::WithParamInterface<LastErrorCase> {};

TEST_P(LastErrorTest, IsWhatTheLibraryLeft) {
  const LastErrorCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = c.closeProt, .TraceContext = c.traceContext},
                               c.bare ? Original::kLackingEveryName : Original::kSimulated));
  const capi::TargetEntryPoints& dll = installed_.capi;
  capi::Message message = ConnectReq();
  struct Call {
    capi::Entry entry;
    std::function<void()> make;
  };
  uint32_t applId = 0, v[4] = {};
  char text[64];
  uint8_t profile[64];
  void* got = nullptr;
  const Call calls[] = {
      {capi::Entry::CAPI_REGISTER, [&] { dll.CAPI_REGISTER(3072, 2, 7, 2048, &applId); }},
      {capi::Entry::CAPI_PUT_MESSAGE, [&] { dll.CAPI_PUT_MESSAGE(1, message.get()); }},
      {capi::Entry::CAPI_GET_MESSAGE,
       [&] {
         installed_.queue(DisconnectInd().data());
         dll.CAPI_GET_MESSAGE(1, &got);
       }},
      {capi::Entry::CAPI_GET_MESSAGE, [&] { dll.CAPI_GET_MESSAGE(1, &got); }},  // none waits
      {capi::Entry::CAPI_WAIT_FOR_SIGNAL, [&] { dll.CAPI_WAIT_FOR_SIGNAL(1); }},
      {capi::Entry::CAPI_GET_MANUFACTURER, [&] { dll.CAPI_GET_MANUFACTURER(text); }},
      {capi::Entry::CAPI_GET_VERSION, [&] { dll.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]); }},
      {capi::Entry::CAPI_GET_SERIAL_NUMBER, [&] { dll.CAPI_GET_SERIAL_NUMBER(text); }},
      {capi::Entry::CAPI_GET_PROFILE, [&] { dll.CAPI_GET_PROFILE(profile, 1); }},
      {capi::Entry::CAPI_INSTALLED, [&] { dll.CAPI_INSTALLED(); }},
      {capi::Entry::CAPI_MANUFACTURER, [&] { dll.CAPI_MANUFACTURER(1, 2, 3, 4, 5); }},
      {capi::Entry::CAPI_RELEASE, [&] { dll.CAPI_RELEASE(1); }},
  };
  for (const Call& call : calls) {
    const std::string_view name = capi::kEntryPoints[capi::Index(call.entry)].Name;
    if (!c.fileThere) DeleteFileA(wine::kProtocol);
    constexpr DWORD kBefore = 0x2BADC0DE;
    SetLastError(kBefore);
    call.make();
    const DWORD after = GetLastError();
    EXPECT_EQ(after, c.bare ? kBefore : installed_.script->LastError[call.entry]) << name;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Dll, LastErrorTest,
    testing::Values(LastErrorCase{"CloseProt1FileThere", 1, true, false},
                    LastErrorCase{"CloseProt1FileMadeAnew", 1, false, false},
                    LastErrorCase{"CloseProt0FileThere", 0, true, false},
                    LastErrorCase{"CloseProt0FileMadeAnew", 0, false, false},
                    LastErrorCase{"CloseProt1LibraryLacksTheNames", 1, true, true},
                    LastErrorCase{"CloseProt0LibraryLacksTheNames", 0, false, true},
                    LastErrorCase{"CloseProt1WithContext", 1, false, false, 1},
                    LastErrorCase{"CloseProt0WithContext", 0, true, false, 1},
                    LastErrorCase{"LibraryLacksTheNamesWithContext", 1, true, true, 1}),
    CaseName<LastErrorCase>);

struct Busy {
  const capi::TargetEntryPoints* Capi;
  std::atomic<bool> Started{false};
};

// FACILITY_REQ with a parameter of 60 000 bytes: each block far longer than a record
// composed on its own, and made by the module's own code.
DWORD WINAPI PutLongBlocks(LPVOID given) {
  auto* busy = static_cast<Busy*>(given);
  capi::Message message = capi::Message(1, capi::kFacility, capi::kReq, 1)
                              .Dword(1)
                              .Word(1)
                              .Struct(std::string(60000, 'f'));
  for (;;) {
    busy->Capi->CAPI_PUT_MESSAGE(1, message.get());
    busy->Started = true;
  }
}

// Whether a suspended thread is running code of the module's image.
bool RunsIn(HANDLE thread, HMODULE module) {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(thread, &context)) return false;
#if defined(_WIN64)
  const auto at = static_cast<uintptr_t>(context.Rip);
#else
  const auto at = static_cast<uintptr_t>(context.Eip);
#endif
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto start = reinterpret_cast<uintptr_t>(base);
  return at >= start && at < start + nt->OptionalHeader.SizeOfImage;
}

DWORD WINAPI CallLater(LPVOID given) {
  const auto* capi = static_cast<const capi::TargetEntryPoints*>(given);
  uint8_t profile[64];
  capi->CAPI_GET_PROFILE(profile, 1);
  capi->CAPI_RELEASE(1);
  return 0;
}

// A thread killed while it holds the record lock (here while it composes a long block,
// the lock's longest holder) costs the record it was writing, never a later call:
// each later call returns, and the protocol goes on.
TEST_F(EntryTest, AThreadKilledInsideTheModuleBlocksNoLaterCall) {
  for (uint8_t closeProt : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "CloseProt " << int{closeProt});
    ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = closeProt}));
    for (int round = 0; round < 3; ++round) {
      Busy busy{&installed_.capi};
      HANDLE killed = CreateThread(nullptr, 0, PutLongBlocks, &busy, 0, nullptr);
      ASSERT_NE(killed, nullptr);
      while (!busy.Started) Sleep(1);
      // Killed where it runs the module's own code, most likely composing a block with the
      // lock held; never inside the system, whose locks a killed thread would keep too.
      bool inside = false;
      for (int attempt = 0; attempt < 5000 && !inside; ++attempt) {
        Sleep(attempt % 3);
        SuspendThread(killed);
        inside = RunsIn(killed, tracer_);
        if (inside) {
          TerminateThread(killed, 9);
        } else {
          ResumeThread(killed);
        }
      }
      ASSERT_TRUE(inside) << "never caught inside the module";
      WaitForSingleObject(killed, INFINITE);
      CloseHandle(killed);
      // Later calls from another thread, with time enough for the lock's bound and more.
      HANDLE later = CreateThread(nullptr, 0, CallLater, &installed_.capi, 0, nullptr);
      ASSERT_NE(later, nullptr);
      const DWORD waited = WaitForSingleObject(later, 30000);
      EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "round " << round << ": blocked";
      if (waited != WAIT_OBJECT_0) return;  // the thread stays blocked: the rest would hang too
      CloseHandle(later);
    }
    Unload();
    const std::string protocol = Protocol();
    EXPECT_NE(protocol.rfind("\r\nCAPI_RELEASE: 0x0000\r\nApplID 1\r\n"), std::string::npos);
  }
}

// FACILITY_REQs of about 180 KB each in the protocol (every byte shown as hex), with
// their call records.
void PutLargeRecords(const capi::TargetEntryPoints& capi, uint64_t bytes) {
  capi::Message message = capi::Message(1, capi::kFacility, capi::kReq, 1)
                              .Dword(1)
                              .Word(1)
                              .Struct(std::string(60000, '\x01'));
  for (uint64_t written = 0; written < bytes; written += 180000) {
    capi.CAPI_PUT_MESSAGE(1, message.get());
  }
}

// With ProtLimit 1 the file is kept under 64 MiB. Another process, with the same file
// open, passes the limit and renames it: the records this process writes after that go to
// the file that the other began, not to the one before.
TEST_F(EntryTest, UnderALimitAProcessWritesOnIntoTheFileAnotherBegan) {
  DeleteFileA(capi::kThisModule.RotatedPath.data());
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = 0, .ProtLimit = 1}));
  constexpr uint64_t kLimit = uint64_t{64} << 20;
  PutLargeRecords(installed_.capi, 40 << 20);
  installed_.capi.CAPI_WAIT_FOR_SIGNAL(1);  // the file has it all now
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command =
      std::string("\"") + self + "\" limit-child \"" + folder_.File(wine::kModuleName) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  ASSERT_EQ(status, 0u);
  installed_.capi.CAPI_RELEASE(7);  // written when the application is done with CAPI
  Unload();
  const std::string before = support::ReadWholeFile(capi::kThisModule.RotatedPath.data());
  const std::string now = Protocol();
  EXPECT_GT(before.size(), uint64_t{40} << 20);
  EXPECT_LE(before.size(), kLimit);
  EXPECT_EQ(before.find("ApplID 7"), std::string::npos);
  const std::string last = "\r\nCAPI_RELEASE: 0x0000\r\nApplID 7\r\n";
  ASSERT_GE(now.size(), last.size());
  EXPECT_EQ(now.substr(now.size() - last.size()), last);
  EXPECT_EQ(now.substr(0, 2), "\r\n");
  DeleteFileA(capi::kThisModule.RotatedPath.data());
}

}  // namespace

// The other process of the limit test: the module of the given path, 30 MiB of records.
int LimitChild(const char* module) {
  HMODULE tracer = LoadLibraryA(module);
  if (tracer == nullptr) return 2;
  const capi::TargetEntryPoints capi = support::ResolveEntryPoints(tracer);
  if (capi.CAPI_PUT_MESSAGE == nullptr) return 2;
  PutLargeRecords(capi, 30 << 20);
  FreeLibrary(tracer);
  return 0;
}
