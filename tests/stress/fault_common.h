// Pieces that the fault scenarios share: a tracer loaded for one case, writer
// phases, and the report line of a case.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/stress/load.h"
#include "tests/stress/report.h"
#include "tests/stress/tracer_target.h"

class LoadedTracer {
 public:
  LoadedTracer(uint8_t closeProt, TargetLibrary library = TargetLibrary::kFull);
  ~LoadedTracer() { Unload(); }
  LoadedTracer(const LoadedTracer&) = delete;
  LoadedTracer& operator=(const LoadedTracer&) = delete;

  bool Loaded() const { return loaded_; }
  const capi::TargetEntryPoints& Capi() const { return capi_; }
  // Writer `writer` makes `calls` calls; counts those with a wrong result.
  void Phase(uint32_t writer, uint32_t calls);
  uint64_t Calls() const { return calls_; }
  uint64_t WrongResults() const { return wrong_; }
  void Unload();

 private:
  capi::TargetEntryPoints capi_{};
  bool loaded_ = false;
  uint64_t calls_ = 0;
  uint64_t wrong_ = 0;
};

// A protocol path of its own for a case, with no file there yet.
std::string FreshProtocol(const std::string& name);

LoadExpectation Writers(std::initializer_list<uint32_t> calls);

std::string CaseName(const char* what, uint8_t closeProt);

// Fills in what the checks found: `found` empty when all was as expected.
ScenarioResult CaseResult(const std::string& name, const LoadedTracer& tracer,
                          const std::string& done, const std::string& checked, uint64_t lost,
                          const std::string& found, const Stopwatch& watch);

// The faults that only the native build can bring about.
bool RunNativeFaults(uint32_t calls);
