// Entry points that write no record against a direct call of the underlying
// function, as the application would make it without the module.
#include "bench/bench_messages.h"
#include "bench/bench_module.h"
#include "interposer/entry_points.h"

namespace {

constexpr double kForwardingTarget = 3.0;
__attribute__((noinline)) capi::Result CAPI_CALL ScriptedManufacturer(
    capi::Argument a1, capi::Argument, capi::Argument, capi::Argument, capi::Argument a5) {
  return a1 ^ a5;
}

__attribute__((noinline)) capi::Result CAPI_CALL QueueFull(capi::Argument, void*) {
  return capi::kQueueFull;
}

void ForwardManufacturer(benchmark::State& state) {
  AttachedModule module({0, 1, 0},
                        {{"CAPI_MANUFACTURER", reinterpret_cast<void*>(&ScriptedManufacturer)}});
  capi::fn::CAPI_MANUFACTURER direct = &ScriptedManufacturer;
  benchmark::DoNotOptimize(direct);
  TimePaired(
      state, 1024, kForwardingTarget,
      [] { benchmark::DoNotOptimize(CAPI_MANUFACTURER(1, 2, 3, 4, 5)); },
      [&] { benchmark::DoNotOptimize(direct(1, 2, 3, 4, 5)); }, [] {});
}

void ForwardPutMessageQueueFull(benchmark::State& state) {
  AttachedModule module({0, 1, 0}, {{"CAPI_PUT_MESSAGE", reinterpret_cast<void*>(&QueueFull)}});
  capi::fn::CAPI_PUT_MESSAGE direct = &QueueFull;
  benchmark::DoNotOptimize(direct);
  std::vector<capi::Message> mix = MessageMix(0);
  void* message = mix.front().get();
  TimePaired(
      state, 1024, kForwardingTarget,
      [&] { benchmark::DoNotOptimize(CAPI_PUT_MESSAGE(1, message)); },
      [&] { benchmark::DoNotOptimize(direct(1, message)); }, [] {});
}

BENCHMARK(ForwardManufacturer)->Name("Forwarding/CAPI_MANUFACTURER");
BENCHMARK(ForwardPutMessageQueueFull)->Name("Forwarding/CAPI_PUT_MESSAGE_0x1103");

}  // namespace
