#include "tests/stress/report.h"

#include <cstdio>

bool Report(const ScenarioResult& result) {
  const bool passed = result.Problem.empty() && result.Lost == 0;
  std::printf(
      "%-28s %s; checked %s; lost %llu; %.1f s: %s\n", result.Name.c_str(), result.Done.c_str(),
      result.Checked.c_str(), static_cast<unsigned long long>(result.Lost), result.Seconds,
      passed
          ? "ok"
          : ("FAILED: " + (result.Problem.empty() ? std::string("records lost") : result.Problem))
                .c_str());
  std::fflush(stdout);
  return passed;
}
