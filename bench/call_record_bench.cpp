// Call records through their entry points: with CloseProt 0 against the floor of
// their finished text through the same writer; with CloseProt 1 against opening,
// writing and closing the file without the module; with TraceContext 1 against the
// same record without it; with ProtLimit 1 likewise.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_messages.h"
#include "bench/bench_module.h"
#include "capi/call_records.h"
#include "capi/message.h"
#include "capi/results.h"
#include "interposer/entry_points.h"
#include "interposer/module_entry.h"
#include "platform/platform.h"
#include "protocol/call_record.h"

namespace {

constexpr double kRecordTarget = 3.0;
constexpr double kCloseProtTarget = 1.5;
constexpr double kContextTarget = 1.3;
constexpr double kLimitTarget = 1.05;

capi::Result CAPI_CALL QueueFull(capi::Argument, void*) {
  return capi::kQueueFull;
}

capi::Result CAPI_CALL ScriptedProfile(void* buffer, capi::Argument) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i * 37);
  return 0;
}

using protocol::LineValue;

std::string RecordText(capi::Entry entry, capi::Result result,
                       const std::vector<LineValue>& values) {
  return Composed([&](protocol::TextBuilder& out) {
    protocol::ComposeCallRecord(out, capi::CallRecordOf(entry), result, values);
  });
}

// A call record alone: CAPI_PUT_MESSAGE refused as the queue is full, with TraceAll 1.
// (CAPI_RELEASE would also write out what waits: the application is done.)
void CallRecordPutMessage(benchmark::State& state) {
  AttachedModule module({1, 1, 0}, {{"CAPI_PUT_MESSAGE", reinterpret_cast<void*>(&QueueFull)}});
  protocol::ProtocolWriter& writer = module.Tracer()->Writer;
  const std::string text =
      RecordText(capi::Entry::CAPI_PUT_MESSAGE, capi::kQueueFull, {LineValue::Number(1)});
  uint8_t message[capi::kHeaderSize] = {};
  TimePaired(
      state, 256, kRecordTarget, [&] { benchmark::DoNotOptimize(CAPI_PUT_MESSAGE(1, message)); },
      [&] { WriteFinished(writer, text); }, [&] { module.KeepSmall(); });
}

void CallRecordGetProfile(benchmark::State& state) {
  AttachedModule module({1, 1, 0},
                        {{"CAPI_GET_PROFILE", reinterpret_cast<void*>(&ScriptedProfile)}});
  protocol::ProtocolWriter& writer = module.Tracer()->Writer;
  uint8_t profile[64];
  CAPI_GET_PROFILE(profile, 1);
  const std::string text = RecordText(capi::Entry::CAPI_GET_PROFILE, 0,
                                      {LineValue::Number(1), LineValue::Bytes(profile)});
  TimePaired(
      state, 256, kRecordTarget, [&] { benchmark::DoNotOptimize(CAPI_GET_PROFILE(profile, 1)); },
      [&] { WriteFinished(writer, text); }, [&] { module.KeepSmall(); });
}

void CloseProtRelease(benchmark::State& state) {
  AttachedModule module({1, 1, 1});
  const std::string stored =
      Stored(RecordText(capi::Entry::CAPI_RELEASE, 0, {LineValue::Number(1)}));
  const char* path = module.Path().c_str();
  TimePaired(
      state, 16, kCloseProtTarget, [] { benchmark::DoNotOptimize(CAPI_RELEASE(1)); },
      [&] {
        const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, stored.data(), stored.size()) < 0) std::abort();
        close(fd);
      },
      [&] { module.KeepSmall(); });
}

// A call record with an option set against the same record without it: the module set
// as `options` says, and beside it a tracer of the same options but `Floor`'s change that
// the entry points are pointed at for the floor. `function`, if given, stands in for the
// underlying `name`.
template <typename Floor, typename Call>
void WithOption(benchmark::State& state, double target, ModuleOptions options, Floor floor,
                const char* name, void* function, Call call) {
  std::vector<std::pair<const char*, void*>> exports;
  if (function != nullptr) exports.emplace_back(name, function);
  AttachedModule module(options, exports);
  interposer::CapiTracer* const withOption = module.Tracer();
  interposer::OptionValues floorOptions = withOption->Options;
  floor(floorOptions);
  const auto without = std::make_unique<interposer::CapiTracer>(floorOptions);
  if (!without->Bind()) std::abort();
  TimePaired(
      state, 256, target,
      [&] {
        interposer::State.TracerInstance = withOption;
        call();
      },
      [&] {
        interposer::State.TracerInstance = without.get();
        call();
      },
      [&] {
        interposer::State.TracerInstance = withOption;
        module.KeepSmall();
      });
  interposer::State.TracerInstance = withOption;
}

// TraceContext 1 against the same record with TraceContext 0.
template <typename Call>
void WithContext(benchmark::State& state, const char* name, void* function, Call call) {
  WithOption(
      state, kContextTarget, {1, 1, 0, 1},
      [](interposer::OptionValues& floor) { floor.TraceContext = 0; }, name, function, call);
}

// ProtLimit 1 against the same record with ProtLimit 0: the file's size and name are
// looked at before each write of the waiting records, and it is renamed every 64 MiB.
void LimitPutMessage(benchmark::State& state) {
  uint8_t message[capi::kHeaderSize] = {};
  WithOption(
      state, kLimitTarget, {1, 1, 0, 0, 1},
      [](interposer::OptionValues& floor) { floor.ProtLimit = 0; }, "CAPI_PUT_MESSAGE",
      reinterpret_cast<void*>(&QueueFull),
      [&] { benchmark::DoNotOptimize(CAPI_PUT_MESSAGE(1, message)); });
}

void ContextPutMessage(benchmark::State& state) {
  uint8_t message[capi::kHeaderSize] = {};
  WithContext(state, "CAPI_PUT_MESSAGE", reinterpret_cast<void*>(&QueueFull),
              [&] { benchmark::DoNotOptimize(CAPI_PUT_MESSAGE(1, message)); });
}

// CAPI_PUT_MESSAGE of one connection's messages in turn: the call record and the
// message's block.
void ContextPutMessageBlocks(benchmark::State& state) {
  LowData data(9);
  std::vector<capi::Message> messages = MessageMix(data.Address());
  std::size_t next = 0;
  WithContext(state, "CAPI_PUT_MESSAGE", nullptr, [&] {
    benchmark::DoNotOptimize(CAPI_PUT_MESSAGE(1, messages[next].get()));
    next = next + 1 == messages.size() ? 0 : next + 1;
  });
}

void ContextGetProfile(benchmark::State& state) {
  uint8_t profile[64];
  WithContext(state, "CAPI_GET_PROFILE", reinterpret_cast<void*>(&ScriptedProfile),
              [&] { benchmark::DoNotOptimize(CAPI_GET_PROFILE(profile, 1)); });
}

// Where TraceContext's time goes: the two readings of the counter around a call.
void CounterReadings(benchmark::State& state) {
  for (auto _ : state) {
    const uint64_t start = platform::Counter();
    benchmark::DoNotOptimize(platform::Microseconds(start, platform::Counter()));
  }
}

BENCHMARK(CallRecordPutMessage)->Name("CallRecords/CAPI_PUT_MESSAGE_0x1103");
BENCHMARK(CallRecordGetProfile)->Name("CallRecords/CAPI_GET_PROFILE");
BENCHMARK(CloseProtRelease)->Name("CloseProt1/CAPI_RELEASE");
BENCHMARK(ContextPutMessage)->Name("TraceContext1/CAPI_PUT_MESSAGE_0x1103");
BENCHMARK(ContextGetProfile)->Name("TraceContext1/CAPI_GET_PROFILE");
BENCHMARK(ContextPutMessageBlocks)->Name("TraceContext1/CAPI_PUT_MESSAGE_and_block_mix_of_8");
BENCHMARK(CounterReadings)->Name("Breakdown/TraceContext_two_counter_readings");
BENCHMARK(LimitPutMessage)->Name("ProtLimit1/CAPI_PUT_MESSAGE_0x1103");

}  // namespace
