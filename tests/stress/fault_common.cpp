#include "tests/stress/fault_common.h"

#include "tests/stress/fault_files.h"

LoadedTracer::LoadedTracer(uint8_t closeProt, TargetLibrary library)
    : loaded_(LoadTracer(TracerOptions{1, 2, closeProt}, library, capi_)) {}

void LoadedTracer::Phase(uint32_t writer, uint32_t calls) {
  if (!loaded_) return;
  const WriterFigures figures = RunWriter(capi_, writer, calls);
  calls_ += figures.Calls;
  wrong_ += figures.WrongResults;
}

void LoadedTracer::Unload() {
  if (loaded_) UnloadTracer();
  loaded_ = false;
}

std::string FreshProtocol(const std::string& name) {
  SetProtocolPath(ScratchFolder(name) + "/capi2032.prt");
  const std::string path = ProtocolPath();
  RemoveFile(path);
  RemoveFolder(path);
  return path;
}

LoadExpectation Writers(std::initializer_list<uint32_t> calls) {
  LoadExpectation expected;
  expected.Calls.assign(calls.begin(), calls.end());
  return expected;
}

std::string CaseName(const char* what, uint8_t closeProt) {
  return std::string("fault ") + what + " CloseProt=" + std::to_string(closeProt);
}

ScenarioResult CaseResult(const std::string& name, const LoadedTracer& tracer,
                          const std::string& done, const std::string& checked, uint64_t lost,
                          const std::string& found, const Stopwatch& watch) {
  ScenarioResult result{name,
                        std::to_string(tracer.Calls()) + " calls, " + done,
                        "results unchanged, " + checked,
                        lost,
                        found,
                        watch.Seconds()};
  if (tracer.WrongResults() != 0) {
    result.Problem = std::to_string(tracer.WrongResults()) + " calls changed their result";
  }
  return result;
}
