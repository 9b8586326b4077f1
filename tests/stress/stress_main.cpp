// capi-stress: the load, fault and bad-input scenarios of the tracer, each bounded
// in calls, with one report line per scenario. Exit status 0 when all passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/stress/load.h"
#include "tests/stress/process.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

constexpr const char* kUsage =
    "usage: capi-stress [--tracer DLL --libraries DIR] SCENARIO [OPTIONS]\n"
    "  threads   [--threads N] [--calls N] [--close-prot 0|1|both] [--trace-all 0|1|both]\n"
    "            [--trace-context 0|1|both]\n"
    "  processes [--processes N] [--calls N] [--close-prot 0|1|both] [--trace-all 0|1|both]\n"
    "  faults    [--calls N]\n"
    "  full-device [--calls N]\n"
    "  bad-input [--full]\n"
    "  exit-while-busy [--calls ROUNDS] [--trace-context 0|1|both]   (Windows; "
    "exit-while-busy-no-heap: without allocating threads)\n"
    "  crash-after-wait [--calls ROUNDS]  (Windows)\n"
    "  decode-fuzz --decoder PATH [--lines N] [--jobs N] [--seed N]\n"
    "  check FILE [--threads N] [--calls N]   (a protocol kept with CAPI_STRESS_KEEP)\n";

struct Arguments {
  std::string Scenario;
  uint32_t Threads = 16;
  uint32_t Processes = 4;
  uint32_t Calls = 0;  // 0: the scenario's own default
  std::vector<uint8_t> CloseProt{0, 1};
  std::vector<uint8_t> TraceAll{1, 0};
  std::vector<uint8_t> TraceContext{0};
  bool Full = false;
  std::string Decoder;
  uint64_t Lines = 100000;
  uint32_t Jobs = 1;
  uint32_t Seed = 1;
  std::vector<std::string> Rest;  // positional arguments after the scenario
};

bool Number(const char* text, uint64_t max, uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && value <= max;
}

bool Parse(int argc, char** argv, Arguments& args) {
  std::string tracer, libraries;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    uint64_t value = 0;
    auto number = [&](uint64_t max, auto& field) {
      if (!hasValue || !Number(argv[++i], max, value)) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(value);
      return true;
    };
    if (arg == "--tracer" && hasValue) {
      tracer = argv[++i];
    } else if (arg == "--libraries" && hasValue) {
      libraries = argv[++i];
    } else if (arg == "--decoder" && hasValue) {
      args.Decoder = argv[++i];
    } else if (arg == "--threads") {
      if (!number(256, args.Threads) || args.Threads == 0) return false;
    } else if (arg == "--processes") {
      if (!number(64, args.Processes) || args.Processes == 0) return false;
    } else if (arg == "--calls") {
      // MessageNumber tells the calls of a writer apart.
      if (!number(65536, args.Calls)) return false;
    } else if (arg == "--lines") {
      if (!number(UINT64_MAX, args.Lines)) return false;
    } else if (arg == "--jobs") {
      if (!number(256, args.Jobs) || args.Jobs == 0) return false;
    } else if (arg == "--seed") {
      if (!number(UINT32_MAX, args.Seed)) return false;
    } else if ((arg == "--close-prot" || arg == "--trace-all" || arg == "--trace-context") &&
               hasValue) {
      const std::string which = argv[++i];
      std::vector<uint8_t>& values = arg == "--close-prot"  ? args.CloseProt
                                     : arg == "--trace-all" ? args.TraceAll
                                                            : args.TraceContext;
      if (which == "both") {
        values = {0, 1};
      } else if (which == "0" || which == "1") {
        values = {static_cast<uint8_t>(which[0] - '0')};
      } else {
        return false;
      }
    } else if (arg == "--full") {
      args.Full = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      return false;
    } else if (args.Scenario.empty()) {
      args.Scenario = arg;
    } else {
      args.Rest.push_back(arg);
    }
  }
  SetBuildPaths(tracer, libraries);
  return !args.Scenario.empty();
}

uint32_t Or(uint32_t value, uint32_t fallback) {
  return value != 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  bool passed = true;
  if (args.Scenario == "threads") {
    for (uint8_t traceContext : args.TraceContext) {
      for (uint8_t traceAll : args.TraceAll) {
        for (uint8_t closeProt : args.CloseProt) {
          passed =
              RunThreads(args.Threads, Or(args.Calls, 2000), closeProt, traceAll, traceContext) &&
              passed;
        }
      }
    }
  } else if (args.Scenario == "processes") {
    for (uint8_t traceAll : args.TraceAll) {
      for (uint8_t closeProt : args.CloseProt) {
        passed = RunProcesses(args.Processes, Or(args.Calls, 2000), closeProt, traceAll) && passed;
      }
    }
  } else if (args.Scenario == "faults") {
    passed = RunFaults(Or(args.Calls, 300));
  } else if (args.Scenario == "full-device") {
    passed = RunFullDevice(Or(args.Calls, 300));
  } else if (args.Scenario == "bad-input") {
    passed = RunBadInput(args.Full);
#if defined(_WIN32)
  } else if (args.Scenario == "exit-while-busy") {
    passed = RunExitWhileBusy(Or(args.Calls, 3), true, args.TraceContext);
  } else if (args.Scenario == "exit-while-busy-no-heap") {
    passed = RunExitWhileBusy(Or(args.Calls, 3), false, args.TraceContext);
  } else if (args.Scenario == "crash-after-wait") {
    passed = RunCrashAfterWaiting(Or(args.Calls, 3));
  } else if (args.Scenario == "crash-child" && args.Rest.size() == 1) {
    uint64_t waitMs = 0;
    if (!Number(args.Rest[0].c_str(), 60000, waitMs)) return 2;
    return RunCrashChild(static_cast<uint32_t>(waitMs));
  } else if (args.Scenario == "exit-child" && args.Rest.size() == 4) {
    uint64_t closeProt = 0, traceContext = 0, waitMs = 0, kind = 0;
    if (!Number(args.Rest[0].c_str(), 1, closeProt) ||
        !Number(args.Rest[1].c_str(), 1, traceContext) ||
        !Number(args.Rest[2].c_str(), 60000, waitMs) || !Number(args.Rest[3].c_str(), 2, kind)) {
      return 2;
    }
    return RunExitChild(static_cast<uint8_t>(closeProt), static_cast<uint8_t>(traceContext),
                        static_cast<uint32_t>(waitMs), static_cast<ExitKind>(kind));
#else
  } else if (args.Scenario == "decode-fuzz" && !args.Decoder.empty()) {
    passed = RunDecodeFuzz(args.Decoder, args.Lines, args.Jobs, args.Seed);
#endif
  } else if (args.Scenario == "writer" && args.Rest.size() == 4) {
    uint64_t writer = 0, calls = 0, closeProt = 0, traceAll = 0;
    if (!Number(args.Rest[0].c_str(), 65536, calls) ||
        !Number(args.Rest[1].c_str(), 1, closeProt) || !Number(args.Rest[2].c_str(), 1, traceAll) ||
        !Number(args.Rest[3].c_str(), 255, writer)) {
      return 2;
    }
    return RunWriterProcess(static_cast<uint32_t>(writer), static_cast<uint32_t>(calls),
                            static_cast<uint8_t>(closeProt), static_cast<uint8_t>(traceAll));
  } else if (args.Scenario == "check" && args.Rest.size() == 1) {
    // A protocol kept with CAPI_STRESS_KEEP: the records of --threads writers of
    // --calls calls each, any of them cut short.
    LoadExpectation expected = AllWriters(args.Threads, Or(args.Calls, 2000));
    expected.MayLose.assign(args.Threads, true);
    const LoadFigures check = CheckLoad(args.Rest[0], expected);
    std::printf("%llu records, %llu torn, %llu missing in between: %s\n",
                static_cast<unsigned long long>(check.Records),
                static_cast<unsigned long long>(check.Torn),
                static_cast<unsigned long long>(check.Dropped), check.FirstProblem.c_str());
    return check.Whole() && check.Dropped == 0 ? 0 : 1;
  } else if (args.Scenario == "append-probe" && args.Rest.size() == 1) {
    uint64_t writer = 0;
    return Number(args.Rest[0].c_str(), 255, writer) ? RunAppendProbe(static_cast<uint32_t>(writer))
                                                     : 2;
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  RemoveScratch();
  return passed ? 0 : 1;
}
