#include <windows.h>

#include "tests/stress/load.h"
#include "tests/stress/process.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

const char kStartEvent[] = "capi-stress-start";

}  // namespace

void WaitForStart() {
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, kStartEvent);
  if (start == nullptr) return;
  WaitForSingleObject(start, INFINITE);
  CloseHandle(start);
}

WriterProcessesResult RunWriterProcesses(const std::vector<uint32_t>& writers, uint32_t calls,
                                         uint8_t closeProt) {
  WriterProcessesResult result;
  // Stages the tracer for the writers; its load creates the file, which goes again.
  TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{1, 2, closeProt}, TargetLibrary::kFull, capi)) {
    result.Problem = "the tracer did not load";
    return result;
  }
  UnloadTracer();
  RemoveProtocol();

  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, kStartEvent);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  SetEnvironmentVariableA("CAPI_STRESS_STAGED", "1");
  std::vector<PROCESS_INFORMATION> children;
  for (uint32_t writer : writers) {
    std::string command = std::string("\"") + self + "\" writer " + std::to_string(writer) + " " +
                          std::to_string(calls) + " " + std::to_string(closeProt) + " " +
                          BuildPathArguments();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      result.Problem = "a writer process did not start";
      continue;
    }
    children.push_back(process);
  }
  SetEnvironmentVariableA("CAPI_STRESS_STAGED", nullptr);
  // Lets them load first, so that all of them write at the same time.
  Sleep(500 + 100 * static_cast<DWORD>(children.size()));
  SetEvent(start);
  for (const PROCESS_INFORMATION& process : children) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (code == 3) {
      result.WrongResults += 1;
    } else if (code != 0) {
      result.Problem = "a writer process failed (exit code " + std::to_string(code) + ")";
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(start);
  result.Calls = CallsOf(calls) * children.size();
  return result;
}
