// The module as a process has it loaded: scripted underlying functions behind the
// fake platform, the options as given, the protocol in a scratch file. And
// the timing of a figure beside its floor.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interposer/capi_tracer.h"
#include "interposer/module_entry.h"
#include "protocol/protocol_writer.h"
#include "protocol/text_builder.h"
#include "testing/support/option_bytes.h"
#include "testing/support/scratch_folder.h"
#include "testing/support/stored_text.h"
#include "testing/support/string_sink.h"

using ModuleOptions = support::OptionBytes;
using support::Composed;
using support::Stored;

// Attached for its lifetime; the exports not named keep the fake's stubs.
class AttachedModule {
 public:
  explicit AttachedModule(ModuleOptions options,
                          const std::vector<std::pair<const char*, void*>>& exports = {});
  ~AttachedModule();
  AttachedModule(const AttachedModule&) = delete;
  AttachedModule& operator=(const AttachedModule&) = delete;

  interposer::CapiTracer* Tracer() const { return interposer::State.TracerInstance; }
  const std::string& Path() const { return path_; }
  // Empties the protocol file once it has grown large; appends go on at its end.
  void KeepSmall() const;

 private:
  support::ScratchFolder folder_{"capi-bench"};
  const std::string path_ = folder_.File("capi2032.prt");
};

// The floor of a record: its finished text through the same writer as one record,
// under the record lock as every record is written: line ends translated, the same
// writes.
void WriteFinished(protocol::ProtocolWriter& writer, const std::string& text);

inline double Nanoseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::nano>(d).count();
}

// Times `figure` and `floor` in alternating batches of `batch` records, `between`
// outside both, and reports per record: figure_ns, floor_ns, ratio (figure divided
// by floor) and, when it is above 0, target. The benchmark's own Time column covers
// one pair of batches.
template <typename Figure, typename Floor, typename Between>
void TimePaired(benchmark::State& state, int batch, double target, Figure figure, Floor floor,
                Between between) {
  using Clock = std::chrono::steady_clock;
  Clock::duration figureTime{}, floorTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) figure();
    const auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) floor();
    const auto t2 = Clock::now();
    figureTime += t1 - t0;
    floorTime += t2 - t1;
    between();
  }
  const double records = static_cast<double>(state.iterations()) * batch;
  const double figureNs = Nanoseconds(figureTime) / records;
  const double floorNs = Nanoseconds(floorTime) / records;
  state.counters["figure_ns"] = figureNs;
  state.counters["floor_ns"] = floorNs;
  state.counters["ratio"] = figureNs / floorNs;
  if (target > 0) state.counters["target"] = target;
}
