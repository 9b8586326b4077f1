#include "tests/stress/report.h"

#include <cstdio>

namespace {

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CAPI_STRESS_TSAN 1
#endif
#if __has_feature(address_sanitizer)
#define CAPI_STRESS_ASAN 1
#endif
#endif

// Where the scenario ran: the build it belongs to.
constexpr const char* kWhere =
#if defined(_WIN32)
    "[DLL under Wine]";
#elif defined(CAPI_STRESS_TSAN)
    "[ThreadSanitizer]";
#elif defined(CAPI_STRESS_ASAN)
    "[AddressSanitizer]";
#else
    "[native]";
#endif

}  // namespace

bool Report(const ScenarioResult& result) {
  const bool passed = result.Problem.empty() && result.Lost == 0;
  const std::string verdict =
      passed ? "ok"
             : "FAILED: " + (result.Problem.empty() ? std::string("records lost") : result.Problem);
  std::printf("%s %s: %s; checked %s; lost %llu; %.1f s: %s\n", kWhere, result.Name.c_str(),
              result.Done.c_str(), result.Checked.c_str(),
              static_cast<unsigned long long>(result.Lost), result.Seconds, verdict.c_str());
  std::fflush(stdout);
  return passed;
}
