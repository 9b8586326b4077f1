// Eight threads tracing at once with CloseProt 0 against one thread alone: ratio is
// one thread's records per second divided by the eight threads' total.
#include <latch>
#include <thread>

#include "bench/bench_messages.h"
#include "bench/bench_module.h"
#include "capi/message.h"
#include "capi/results.h"
#include "interposer/entry_points.h"

namespace {

constexpr double kThreadsTarget = 2.0;
constexpr int kThreads = 8;

template <typename Record>
void TimeThreads(benchmark::State& state, const AttachedModule& module, int perThread,
                 Record record) {
  using Clock = std::chrono::steady_clock;
  Clock::duration oneTime{}, allTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < perThread; ++i) record(i);
    oneTime += Clock::now() - t0;

    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int i = 0; i < perThread; ++i) record(i);
      });
    }
    start.arrive_and_wait();
    const auto t1 = Clock::now();
    for (std::thread& thread : threads) thread.join();
    allTime += Clock::now() - t1;
    module.KeepSmall();
  }
  const double records = static_cast<double>(state.iterations()) * perThread;
  const double onePerSecond = records / (Nanoseconds(oneTime) * 1e-9);
  const double allPerSecond = kThreads * records / (Nanoseconds(allTime) * 1e-9);
  state.counters["one_thread_per_s"] = onePerSecond;
  state.counters["eight_threads_per_s"] = allPerSecond;
  state.counters["ratio"] = onePerSecond / allPerSecond;
  state.counters["target"] = kThreadsTarget;
}

capi::Result CAPI_CALL QueueFull(capi::Argument, void*) {
  return capi::kQueueFull;
}

// Call records alone: CAPI_PUT_MESSAGE refused as the queue is full, with TraceAll 1.
void ThreadsCallRecords(benchmark::State& state) {
  AttachedModule module({1, 1, 0}, {{"CAPI_PUT_MESSAGE", reinterpret_cast<void*>(&QueueFull)}});
  uint8_t message[capi::kHeaderSize] = {};
  TimeThreads(state, module, 20000,
              [&](int) { benchmark::DoNotOptimize(CAPI_PUT_MESSAGE(1, message)); });
}

void ThreadsMessageBlocks(benchmark::State& state) {
  AttachedModule module({0, 1, 0});
  LowData data(9);
  std::vector<capi::Message> mix = MessageMix(data.Address());
  TimeThreads(state, module, 8000, [&](int i) {
    benchmark::DoNotOptimize(
        CAPI_PUT_MESSAGE(1, mix[static_cast<std::size_t>(i) % mix.size()].get()));
  });
}

BENCHMARK(ThreadsCallRecords)->Name("Threads/CallRecords")->UseRealTime();
BENCHMARK(ThreadsMessageBlocks)->Name("Threads/MessageBlocks")->UseRealTime();

}  // namespace
