// An application that ends while its threads are inside the tracer: ExitProcess
// ends them wherever they are, then the system detaches the DLL, which writes out
// what it holds. What reaches the file must still be whole records, each writer's
// in order with none missing before its last one.
#include <windows.h>

#include <thread>
#include <vector>

#include "tests/stress/load.h"
#include "tests/stress/report.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

constexpr uint32_t kWriters = 8;
// More than the writers get through before the application ends.
constexpr uint32_t kCalls = 6000;
// Far longer than an application needs to end.
constexpr DWORD kExitLimitMs = 20000;

}  // namespace

int RunExitChild(uint8_t closeProt, uint32_t waitMs, bool allocating) {
  TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{1, 2, closeProt}, TargetLibrary::kFull, capi)) return 2;
  std::vector<std::unique_ptr<PreparedWriter>> writers;
  for (uint32_t w = 1; w <= kWriters; ++w) {
    if (allocating) {
      std::thread([capi, w] { RunWriter(capi, w, kCalls); }).detach();
    } else {
      writers.push_back(std::make_unique<PreparedWriter>(w, kCalls));
    }
  }
  for (auto& writer : writers) {
    std::thread([capi, &writer] { writer->Run(capi); }).detach();
  }
  Sleep(waitMs);
  ExitProcess(0);
}

bool RunExitWhileBusy(uint32_t rounds, bool withHeap) {
  bool passed = true;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  // Threads that allocate as they go may be ended inside the C runtime's heap.
  for (const bool allocating : {false, true})
    for (uint8_t closeProt : {0, 1}) {
      if (allocating && !withHeap) continue;
      const Stopwatch watch;
      uint64_t records = 0, torn = 0;
      std::string problem;
      for (uint32_t round = 0; round < rounds; ++round) {
        RemoveProtocol();
        std::string command = std::string("\"") + self + "\" exit-child " +
                              std::to_string(closeProt) + " " + std::to_string(150 + 37 * round) +
                              (allocating ? " 1 " : " 0 ") + BuildPathArguments();
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
          problem = "the application did not start";
          break;
        }
        const bool ended = WaitForSingleObject(process.hProcess, kExitLimitMs) == WAIT_OBJECT_0;
        if (!ended) TerminateProcess(process.hProcess, 9);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        if (!ended) {
          problem = "round " + std::to_string(round + 1) + ": the application hung in ExitProcess";
          break;
        }
        LoadExpectation expected = AllWriters(kWriters, kCalls);
        expected.MayLose.assign(kWriters, true);
        expected.BlocksFollowCalls = true;
        expected.InstalledMaySplit = true;  // the end may come between its two writes
        const LoadFigures check = CheckLoad(ProtocolPath(), expected);
        records += check.Records;
        torn += check.Torn;
        if (!check.Whole() || check.Dropped != 0) {
          // The protocol stays for a look at it.
          const std::string kept =
              ScratchFolder("exit") + "\\failed-" + std::to_string(closeProt) + ".prt";
          CopyFileA(ProtocolPath().c_str(), kept.c_str(), FALSE);
          problem = "round " + std::to_string(round + 1) + " (" + kept + "): " +
                    (check.FirstProblem.empty() ? "records missing before a writer's last one"
                                                : check.FirstProblem);
          break;
        }
      }
      RemoveProtocol();
      passed = Report(ScenarioResult{"exit while busy CloseProt=" + std::to_string(closeProt),
                                     std::to_string(rounds) +
                                         " applications ending with ExitProcess while " +
                                         std::to_string(kWriters) + " threads call the tracer" +
                                         (allocating ? " and allocate" : ""),
                                     std::to_string(records) + " records whole and in order, " +
                                         std::to_string(torn) + " torn",
                                     0, problem, watch.Seconds()}) &&
               passed;
    }
  return passed;
}
