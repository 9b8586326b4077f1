// TraceContext 1 through the built module under Wine, where several processes write one
// protocol file: the records of each process and thread are told apart
// (context_behaviours.cpp holds what one process's records show on both platforms).
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/support/resolve_exports.h"
#include "tests/entry/context_check.h"
#include "tests/entry/entry_harness.h"
#include "tests/wine/wine_main.h"
#include "tests/wine/wine_paths.h"

// A child process: loads the module in FOLDER and calls CAPI_RELEASE from two
// threads, thread t with ApplID 100 * INDEX + t; writes its threads' ids to
// FOLDER\ids-INDEX.txt.
constexpr int kChildThreads = 2, kChildRounds = 20;

int RunChild(const std::string& folder, int index) {
  HMODULE tracer = LoadLibraryA((folder + "\\" + wine::kModuleName).c_str());
  HMODULE sim = GetModuleHandleA((folder + "\\" + wine::kOriginalName).c_str());
  if (tracer == nullptr || sim == nullptr) return 3;
  const auto release = support::ResolveExport<capi::fn::CAPI_RELEASE>(tracer, "CAPI_RELEASE");
  const auto reset = support::ResolveExport<SimResetFn>(sim, kSimResetName);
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

namespace {

using namespace entry;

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
TEST_F(EntryTest, ProcessesAndThreadsInOneFileAreToldApart) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceContext = 1}));
  installed_.capi.CAPI_RELEASE(1);
  const uint32_t children[] = {Child(folder_.Path().string(), 1),
                               Child(folder_.Path().string(), 2)};
  installed_.capi.CAPI_RELEASE(2);
  Unload();
  // Who must have written the record of each ApplID.
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> writer = {
      {1, {GetCurrentProcessId(), GetCurrentThreadId()}},
      {2, {GetCurrentProcessId(), GetCurrentThreadId()}}};
  for (int index = 1; index <= 2; ++index) {
    const std::string ids = folder_.File("ids-" + std::to_string(index) + ".txt");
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
