#include <cstdio>
#include <thread>
#include <vector>

#include "protocol/protocol_writer.h"
#include "tests/stress/context_suffix.h"
#include "tests/stress/load.h"
#include "tests/stress/process.h"
#include "tests/stress/report.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

std::string Count(uint64_t value) {
  return std::to_string(value);
}

std::string Checked(const LoadFigures& check) {
  return Count(check.Records) + " records (" + Count(check.LongBlocks) + " blocks over " +
         Count(protocol::ProtocolWriter::Record::kPrivateSize) + " characters, " +
         Count(check.Bytes / 1000000) + " MB) whole and in order, " + Count(check.Torn) + " torn";
}

ScenarioResult LoadResult(const std::string& name, const std::string& done, uint64_t wrong,
                          const LoadFigures& check, const Stopwatch& watch,
                          uint64_t wrongLastErrors = 0) {
  ScenarioResult result{name,           done, Checked(check), check.Lost, check.FirstProblem,
                        watch.Seconds()};
  if (wrong != 0 && result.Problem.empty()) {
    result.Problem = Count(wrong) + " calls returned another result than the library's";
  }
  if (wrongLastErrors != 0 && result.Problem.empty()) {
    result.Problem = Count(wrongLastErrors) + " calls left another last error than the library's";
  }
  if (!check.Whole() && result.Problem.empty()) result.Problem = "torn records";
  if (check.Noted != 0 && result.Problem.empty()) {
    result.Problem = Count(check.Noted) + " records reported lost";
  }
  return result;
}

// Whether the appends of several processes to one file stay whole is a property of the
// system for the whole run: once a probe has shown that they do not, no later scenario
// relies on them. A probe is only a sample, so a run that finds torn records probes
// again before it counts as a failure.
std::string ProbeAppends() {
  static std::string seen;
  if (seen.empty()) seen = AppendLimit();
  return seen;
}

std::string ProbeAppendsAgain() {
  for (int round = 0; round < 3; ++round) {
    if (const std::string limit = ProbeAppends(); !limit.empty()) return limit;
  }
  return "";
}

std::string Name(const char* what, uint8_t closeProt, uint8_t traceAll, uint8_t traceContext) {
  return std::string(what) + " CloseProt=" + std::to_string(closeProt) +
         " TraceAll=" + std::to_string(traceAll) + " TraceContext=" + std::to_string(traceContext);
}

}  // namespace

bool RunThreads(uint32_t threads, uint32_t calls, uint8_t closeProt, uint8_t traceAll,
                uint8_t traceContext) {
  const Stopwatch watch;
  const std::string name = Name("threads", closeProt, traceAll, traceContext);
  SetProtocolPath(ScratchFolder("threads") + "/capi2032.prt");
  RemoveProtocol();
  capi::TargetEntryPoints capi{};
  LoadExpectation expected = AllWriters(threads, calls);
  expected.Context = traceContext != 0;
  expected.Process = ThisProcessId();
  expected.Threads.assign(threads, 0);
  expected.TimeFrom = LocalSecondText(-2);
  if (!LoadTracer(TracerOptions{traceAll, 2, closeProt, traceContext}, TargetLibrary::kFull,
                  capi)) {
    return Report(ScenarioResult{name, "", "", 0, "the tracer did not load"});
  }
  std::vector<WriterFigures> figures(threads);
  std::vector<std::thread> running;
  for (uint32_t t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      expected.Threads[t] = ThisThreadId();
      figures[t] = RunWriter(capi, t + 1, calls);
    });
  }
  for (std::thread& t : running) t.join();
  UnloadTracer();
  expected.TimeTo = LocalSecondText(2);

  uint64_t made = 0, wrong = 0, wrongLastErrors = 0;
  for (const WriterFigures& f : figures) {
    made += f.Calls;
    wrong += f.WrongResults;
    wrongLastErrors += f.WrongLastErrors;
  }
  expected.TraceAll = traceAll != 0;
  expected.BlocksFollowCalls = true;
  const LoadFigures check = CheckLoad(ProtocolPath(), expected);
  RemoveProtocol();
  const std::string done = Count(threads) + " threads x " + Count(calls) + " CAPI_PUT_MESSAGE (" +
                           Count(made) + " calls in all, each one's result and last error checked)";
  ScenarioResult result = LoadResult(name, done, wrong, check, watch, wrongLastErrors);
  if (expected.Context) result.Checked += CheckedContexts(check);
  return Report(result);
}

bool RunProcesses(uint32_t processes, uint32_t calls, uint8_t closeProt, uint8_t traceAll) {
  const Stopwatch watch;
  const std::string name = Name("processes", closeProt, traceAll, 0);
  const std::string limit = ProbeAppends();
  if (!limit.empty()) {
    return Report(ScenarioResult{name, "skipped", "nothing: " + limit, 0, "", watch.Seconds()});
  }
  SetProtocolPath(ScratchFolder("processes") + "/capi2032.prt");
  RemoveProtocol();
  std::vector<uint32_t> writers;
  for (uint32_t w = 1; w <= processes; ++w) writers.push_back(w);
  const WriterProcessesResult run = RunWriterProcesses(writers, calls, closeProt, traceAll);
  LoadExpectation expected = AllWriters(processes, calls);
  expected.TraceAll = traceAll != 0;
  const LoadFigures check = CheckLoad(ProtocolPath(), expected);
  RemoveProtocol();
  const std::string done = Count(processes) + " processes x " + Count(calls) +
                           " CAPI_PUT_MESSAGE (" + Count(run.Calls) + " calls in all)";
  ScenarioResult result = LoadResult(name, done, run.WrongResults, check, watch);
  if (!run.Problem.empty()) result.Problem = run.Problem;
  if (run.Problem.empty() && run.WrongResults == 0 && !check.Whole()) {
    if (const std::string later = ProbeAppendsAgain(); !later.empty()) {
      return Report(ScenarioResult{
          name, "skipped", "nothing: " + later + " (found after the run: " + Checked(check) + ")",
          0, "", watch.Seconds()});
    }
  }
  return Report(result);
}

int RunWriterProcess(uint32_t writer, uint32_t calls, uint8_t closeProt, uint8_t traceAll) {
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{traceAll, 2, closeProt}, TargetLibrary::kFull, capi)) return 2;
  WaitForStart();
  const WriterFigures figures = RunWriter(capi, writer, calls);
  UnloadTracer();
  return figures.WrongResults == 0 && figures.WrongLastErrors == 0 ? 0 : 3;
}
