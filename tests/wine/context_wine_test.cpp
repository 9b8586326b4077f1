// TraceContext 1 through the built module under Wine: the ids are the caller's as
// Windows shows them, the time is today's, and the records of several processes and
// threads in one protocol file are told apart.
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/entry/context_check.h"
#include "tests/wine/dll_fixture.h"

namespace {

using namespace entry;
using wine::DllTest;

constexpr uint8_t kOn = 1;

class ContextRecordTest : public DllTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(ContextRecordTest, AddsTheCallersContextToTheSameRecords) {
  ASSERT_NO_FATAL_FAILURE(Load({.traceContext = kOn}));
  const std::string before = LocalTimeNow();
  EXPECT_EQ(GetParam().call(world_), GetParam().result);
  const std::string after = LocalTimeNow();
  std::vector<Context> seen;
  EXPECT_EQ(MaskTimes(TakeContexts(Protocol(), seen)), Stored(GetParam().protocol));
  EXPECT_EQ(seen.empty(), std::string(GetParam().protocol).empty());
  ExpectTheCallersContexts(seen, before, after);
}
INSTANTIATE_TEST_SUITE_P(Dll, ContextRecordTest, testing::ValuesIn(kRecordCases),
                         CaseName<RecordCase>);

TEST_F(DllTest, ASlowCallShowsWhatItTook) {
  ASSERT_NO_FATAL_FAILURE(Load({.traceContext = kOn}));
  world_.script->DelayMs[capi::Entry::CAPI_GET_VERSION] = 40;
  uint32_t v[4];
  const ULONGLONG start = GetTickCount64();
  world_.capi.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]);
  const ULONGLONG elapsedMs = GetTickCount64() - start;
  std::vector<Context> seen;
  TakeContexts(Protocol(), seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_GE(seen[0].TookUs, 40'000u);
  EXPECT_LE(seen[0].TookUs, (elapsedMs + 16) * 1000);  // the tick count's granularity
}

TEST_F(DllTest, FourThreadsEachNamedInTheirRecords) {
  ASSERT_NO_FATAL_FAILURE(Load({.closeProt = 0, .traceContext = kOn}));
  constexpr int kThreads = 4, kRounds = 50;
  std::vector<uint32_t> threadIds;
  CallFromThreads(world_, kThreads, kRounds, &threadIds);
  Unload();
  std::vector<Context> seen;
  const std::string text = TakeContexts(Protocol(), seen);
  ExpectWholeRecords(text, kThreads, kRounds);
  std::map<uint32_t, int> perThread;
  for (const Context& c : seen) {
    EXPECT_EQ(c.Process, GetCurrentProcessId());
    perThread[c.Thread] += 1;
  }
  ASSERT_EQ(perThread.size(), std::size_t{kThreads});
  for (uint32_t id : threadIds) EXPECT_EQ(perThread[id], 5 * kRounds) << id;
}

// A child process: loads the module in FOLDER and calls CAPI_RELEASE from two
// threads, thread t with ApplID 100 * INDEX + t; writes its threads' ids to
// FOLDER\ids-INDEX.txt.
constexpr int kChildThreads = 2, kChildRounds = 20;

int RunChild(const std::string& folder, int index) {
  HMODULE tracer = LoadLibraryA((folder + "\\" + wine::kModuleName).c_str());
  HMODULE sim = GetModuleHandleA((folder + "\\" + wine::kOriginalName).c_str());
  if (tracer == nullptr || sim == nullptr) return 3;
  capi::fn::CAPI_RELEASE release = nullptr;
  SimResetFn reset = nullptr;
  FARPROC address = GetProcAddress(tracer, "CAPI_RELEASE");
  std::memcpy(&release, &address, sizeof release);
  address = GetProcAddress(sim, kSimResetName);
  std::memcpy(&reset, &address, sizeof reset);
  if (release == nullptr || reset == nullptr) return 4;
  reset();
  uint32_t ids[kChildThreads] = {};
  std::vector<std::thread> pool;
  for (int t = 0; t < kChildThreads; ++t) {
    pool.emplace_back([&, t] {
      ids[t] = GetCurrentThreadId();
      for (int r = 0; r < kChildRounds; ++r) release(static_cast<capi::Argument>(100 * index + t));
    });
  }
  for (std::thread& thread : pool) thread.join();
  FreeLibrary(tracer);
  std::ofstream out(folder + "\\ids-" + std::to_string(index) + ".txt");
  for (uint32_t id : ids) out << id << "\n";
  return out ? 0 : 5;
}

// Runs this program as child INDEX and waits for it; its process id.
uint32_t Child(const std::string& folder, int index) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command =
      "\"" + std::string(self) + "\" --child \"" + folder + "\" " + std::to_string(index);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
      << GetLastError();
  WaitForSingleObject(process.hProcess, 60'000);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  EXPECT_EQ(status, 0u) << "child " << index;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

// Processes one after the other: appends of several processes at once are not
// atomic under Wine.
TEST_F(DllTest, ProcessesAndThreadsInOneFileAreToldApart) {
  ASSERT_NO_FATAL_FAILURE(Load({.traceContext = kOn}));
  world_.capi.CAPI_RELEASE(1);
  const uint32_t children[] = {Child(folder_, 1), Child(folder_, 2)};
  world_.capi.CAPI_RELEASE(2);
  Unload();
  // Who must have written the record of each ApplID.
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> writer = {
      {1, {GetCurrentProcessId(), GetCurrentThreadId()}},
      {2, {GetCurrentProcessId(), GetCurrentThreadId()}}};
  for (int index = 1; index <= 2; ++index) {
    const std::string ids = folder_ + "\\ids-" + std::to_string(index) + ".txt";
    std::ifstream in(ids);
    for (uint32_t t = 0; t < kChildThreads; ++t) {
      uint32_t id = 0;
      in >> id;
      writer[100 * index + t] = {children[index - 1], id};
    }
    in.close();
    DeleteFileA(ids.c_str());
  }
  EXPECT_NE(children[0], children[1]);

  std::vector<Context> seen;
  const std::string text = TakeContexts(Protocol(), seen);
  static const std::regex kApplId("\r\nApplID ([0-9]+)\r\n");
  std::vector<uint32_t> applIds;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kApplId);
       it != std::sregex_iterator(); ++it) {
    applIds.push_back(static_cast<uint32_t>(std::stoul((*it)[1])));
  }
  ASSERT_EQ(seen.size(), std::size_t{2 + 2 * kChildThreads * kChildRounds});
  ASSERT_EQ(applIds.size(), seen.size());
  std::map<uint32_t, int> perApplId;
  const std::string today = LocalTimeNow().substr(0, 10);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(applIds[i]);
    ASSERT_EQ(writer.count(applIds[i]), 1u);
    EXPECT_EQ(seen[i].Process, writer[applIds[i]].first);
    EXPECT_EQ(seen[i].Thread, writer[applIds[i]].second);
    EXPECT_EQ(seen[i].At.substr(0, 10), today);
    perApplId[applIds[i]] += 1;
  }
  for (const auto& [applId, count] : perApplId) {
    EXPECT_EQ(count, applId < 100 ? 1 : kChildRounds) << applId;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return RunChild(argv[2], std::atoi(argv[3]));
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: wine_context_tests MODULE LIBRARY\n");
    return 2;
  }
  wine::tracerFile = wine::WindowsPath(argv[1]);
  wine::simFile = wine::WindowsPath(argv[2]);
  return RUN_ALL_TESTS();
}
