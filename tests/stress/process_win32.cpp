#include <windows.h>

#include <cstdio>

#include "tests/stress/load.h"
#include "tests/stress/process.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

const char kStartEvent[] = "capi-stress-start";
const char kProbeFile[] = "c:\\capi-stress\\append-probe.txt";
constexpr uint32_t kProbeLines = 3000;
constexpr std::size_t kProbeLine = 64;

std::string ProbeLine(uint32_t writer, uint32_t n) {
  char text[kProbeLine + 1];
  std::snprintf(text, sizeof text, "%-59u %02u\r\n", n, writer);
  return std::string(text, kProbeLine);
}

// Starts `self` with `arguments` for each writer, then lets them all begin.
std::vector<PROCESS_INFORMATION> StartWriters(const std::vector<uint32_t>& writers,
                                              const std::string& arguments, std::string& problem) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::vector<PROCESS_INFORMATION> children;
  for (uint32_t writer : writers) {
    std::string command = std::string("\"") + self + "\" " + arguments + " " +
                          std::to_string(writer) + " " + BuildPathArguments();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      problem = "a writer process did not start";
      continue;
    }
    children.push_back(process);
  }
  return children;
}

}  // namespace

void WaitForStart() {
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, kStartEvent);
  if (start == nullptr) return;
  WaitForSingleObject(start, INFINITE);
  CloseHandle(start);
}

WriterProcessesResult RunWriterProcesses(const std::vector<uint32_t>& writers, uint32_t calls,
                                         uint8_t closeProt, uint8_t traceAll) {
  WriterProcessesResult result;
  // Stages the tracer for the writers; its load creates the file, which goes again.
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{traceAll, 2, closeProt}, TargetLibrary::kFull, capi)) {
    result.Problem = "the tracer did not load";
    return result;
  }
  UnloadTracer();
  RemoveProtocol();

  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, kStartEvent);
  SetEnvironmentVariableA("CAPI_STRESS_STAGED", "1");
  const std::vector<PROCESS_INFORMATION> children =
      StartWriters(writers,
                   "writer " + std::to_string(calls) + " " + std::to_string(closeProt) + " " +
                       std::to_string(traceAll),
                   result.Problem);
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

int RunAppendProbe(uint32_t writer) {
  HANDLE file = CreateFileA(kProbeFile, FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  WaitForStart();
  for (uint32_t n = 0; n < kProbeLines; ++n) {
    const std::string line = ProbeLine(writer, n);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  CloseHandle(file);
  return 0;
}

// Two processes append fixed lines through append-only handles, as the tracer does.
std::string AppendLimit() {
  ScratchFolder("");
  DeleteFileA(kProbeFile);
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, kStartEvent);
  std::string problem;
  const std::vector<PROCESS_INFORMATION> children = StartWriters({1, 2}, "append-probe", problem);
  Sleep(500);
  SetEvent(start);
  for (const PROCESS_INFORMATION& process : children) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(start);
  std::FILE* in = std::fopen(kProbeFile, "rb");
  // Lines whole and once each, wherever they stand.
  std::vector<bool> seen(2 * kProbeLines, false);
  uint32_t whole = 0;
  char line[kProbeLine + 1] = {};
  while (in != nullptr && std::fread(line, 1, kProbeLine, in) == kProbeLine) {
    unsigned n = 0, writer = 0;
    if (std::sscanf(line, "%u %u", &n, &writer) == 2 && writer >= 1 && writer <= 2 &&
        n < kProbeLines && std::string(line, kProbeLine) == ProbeLine(writer, n) &&
        !seen[(writer - 1) * kProbeLines + n]) {
      seen[(writer - 1) * kProbeLines + n] = true;
      whole += 1;
    }
  }
  if (in != nullptr) std::fclose(in);
  DeleteFileA(kProbeFile);
  if (!problem.empty()) return problem;
  if (whole == 2 * kProbeLines) return "";
  return "appends of two processes to one file overwrite each other on this system (probe "
         "without the tracer: " +
         std::to_string(2 * kProbeLines - whole) + " of " + std::to_string(2 * kProbeLines) +
         " lines lost or torn); Wine looks up the end, then writes there";
}
