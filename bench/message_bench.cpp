// Message blocks through TraceMessage with CloseProt 0, against the floor of their
// finished text through the same writer.
#include <cstring>

#include "bench/bench_messages.h"
#include "bench/bench_module.h"
#include "capi/message.h"
#include "decoder/message_trace.h"
#include "platform/platform.h"

namespace {

constexpr double kBlockTarget = 3.0;
constexpr uint32_t kDumpBytes = 2048;
constexpr uint32_t kDumpBlocks = 16;
// The breakdown figures have none.
constexpr double kNoTarget = 0;

// Traces the messages in turn, one per record of a batch, and writes each one's
// block text as its floor.
template <typename Trace>
void TimeBlocks(benchmark::State& state, const AttachedModule& module,
                const std::vector<capi::Message>& messages, int batch, double target, Trace trace) {
  interposer::CapiTracer* tracer = module.Tracer();
  std::vector<std::string> texts;
  for (const capi::Message& m : messages) {
    texts.push_back(Composed([&](protocol::TextBuilder& out) {
      decoder::RenderMessage(out, m.data(), capi::LengthOf(m.data()), platform::TickCount(),
                             tracer->Options.TraceData, decoder::CallerMemory());
    }));
  }
  std::size_t next = 0, nextFloor = 0;
  TimePaired(
      state, batch, target,
      [&] {
        trace(tracer, messages[next]);
        next = next + 1 == messages.size() ? 0 : next + 1;
      },
      [&] {
        WriteFinished(tracer->Writer, texts[nextFloor]);
        nextFloor = nextFloor + 1 == texts.size() ? 0 : nextFloor + 1;
      },
      [&] { module.KeepSmall(); });
}

// As CAPI_PUT_MESSAGE traces a message without its call record.
void Trace(interposer::CapiTracer* tracer, const capi::Message& message) {
  if (!tracer->Traces(message.data())) return;
  protocol::ProtocolWriter::Record record(tracer->Writer);
  tracer->TraceMessage(record.Text(), message.data());
}

void MessageBlocks(benchmark::State& state) {
  AttachedModule module({1, 1, 0});
  LowData data(9);
  TimeBlocks(state, module, MessageMix(data.Address()), 8 * 32, kBlockTarget, Trace);
}

// Blocks of different data, as a connection's data would be: a renderer gets no
// help from a branch history that has learnt one block.
std::vector<capi::Message> DataMessages(const LowData& data) {
  std::vector<capi::Message> messages;
  for (uint32_t at = 0; at + kDumpBytes <= data.Count(); at += kDumpBytes) {
    messages.push_back(DataB3Ind(data.Address() + at, kDumpBytes));
  }
  return messages;
}

void DataDumps(benchmark::State& state) {
  AttachedModule module({1, 2, 0});
  LowData data(kDumpBytes * kDumpBlocks);
  TimeBlocks(state, module, DataMessages(data), 32, kBlockTarget, Trace);
}

// Where a data dump's time goes: the same blocks with their data copied without
// asking the system (a plain copy, no check), and the system's copy alone.
const uint8_t* At(uint64_t address) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
}
bool TrustedReadable(const void*, uint64_t, uint32_t) {
  return true;
}
bool TrustedCopy(const void*, uint64_t address, uint32_t offset, uint32_t count, uint8_t* into) {
  std::memcpy(into, At(address) + offset, count);
  return true;
}

void DataDumpsUnchecked(benchmark::State& state) {
  AttachedModule module({1, 2, 0});
  LowData data(kDumpBytes * kDumpBlocks);
  TimeBlocks(state, module, DataMessages(data), 32, kNoTarget,
             [](interposer::CapiTracer* tracer, const capi::Message& message) {
               decoder::TraceMessage(tracer->Writer, message.data(),
                                     static_cast<uint32_t>(message.size()), platform::TickCount(),
                                     tracer->Options.TraceData,
                                     decoder::DataSource{TrustedReadable, TrustedCopy, nullptr});
             });
}

void SystemCopy(benchmark::State& state) {
  LowData data(kDumpBytes);
  uint8_t copy[kDumpBytes];
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ReadMemory(data.Bytes(), kDumpBytes, copy));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(MessageBlocks)->Name("MessageBlocks/Mix");
BENCHMARK(DataDumps)->Name("DataDumps/DATA_B3_IND_2048");
BENCHMARK(DataDumpsUnchecked)->Name("Breakdown/DataDumps_with_a_plain_copy");
BENCHMARK(SystemCopy)->Name("Breakdown/PlatformReadMemory_2048");

}  // namespace
