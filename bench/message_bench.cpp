// Message blocks through TraceMessage with CloseProt 0, against the floor of their
// finished text through the same writer.
#include "bench/bench_messages.h"
#include "bench/bench_module.h"
#include "decoder/message_trace.h"

namespace {

constexpr double kBlockTarget = 3.0;
constexpr uint32_t kDumpBytes = 2048;

// Traces each message once per record of a batch, and writes each one's block
// text as its floor.
void TimeBlocks(benchmark::State& state, const AttachedModule& module,
                std::vector<capi::Message>& messages, int batch) {
  CapiTracer* tracer = module.Tracer();
  std::vector<std::string> texts;
  for (capi::Message& m : messages) {
    TraceMessage(tracer, m.get());
    texts.push_back(LastRecord(tracer));
  }
  std::size_t next = 0, nextFloor = 0;
  TimePaired(
      state, batch, kBlockTarget,
      [&] {
        TraceMessage(tracer, messages[next].get());
        next = next + 1 == messages.size() ? 0 : next + 1;
      },
      [&] {
        WriteFinished(tracer, texts[nextFloor]);
        nextFloor = nextFloor + 1 == texts.size() ? 0 : nextFloor + 1;
      },
      [&] { module.KeepSmall(); });
}

void MessageBlocks(benchmark::State& state) {
  AttachedModule module({1, 1, 0});
  LowData data(9);
  std::vector<capi::Message> mix = MessageMix(data.Address());
  TimeBlocks(state, module, mix, 8 * 32);
}

void DataDumps(benchmark::State& state) {
  AttachedModule module({1, 2, 0});
  LowData data(kDumpBytes);
  std::vector<capi::Message> one{DataB3Ind(data.Address(), kDumpBytes)};
  TimeBlocks(state, module, one, 32);
}

// Where a data dump's time goes: the same block with its data handed over without
// the readability check of the caller's memory, and that check alone. No targets.
constexpr double kNoTarget = 0;

const uint8_t* Trusted(const void* context, uint32_t, uint32_t) {
  return static_cast<const uint8_t*>(context);
}

void DataDumpsUnchecked(benchmark::State& state) {
  AttachedModule module({1, 2, 0});
  LowData data(kDumpBytes);
  const capi::Message message = DataB3Ind(data.Address(), kDumpBytes);
  CapiTracer* tracer = module.Tracer();
  const DataSource source{Trusted, data.Bytes()};
  TraceMessageBytes(tracer, message.data(), message.size(), 0, source);
  const std::string text = LastRecord(tracer);
  TimePaired(
      state, 32, kNoTarget,
      [&] { TraceMessageBytes(tracer, message.data(), message.size(), 0, source); },
      [&] { WriteFinished(tracer, text); }, [&] { module.KeepSmall(); });
}

void ReadabilityCheck(benchmark::State& state) {
  LowData data(kDumpBytes);
  for (auto _ : state) benchmark::DoNotOptimize(PlatformReadable(data.Bytes(), kDumpBytes));
}

BENCHMARK(MessageBlocks)->Name("MessageBlocks/Mix");
BENCHMARK(DataDumps)->Name("DataDumps/DATA_B3_IND_2048");
BENCHMARK(DataDumpsUnchecked)->Name("Breakdown/DataDumps_without_read_check");
BENCHMARK(ReadabilityCheck)->Name("Breakdown/PlatformReadable_2048");

}  // namespace
