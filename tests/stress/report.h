// One line of the stress report per scenario: what was done, what was checked and
// what was lost, then "ok" or the first problem found.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct ScenarioResult {
  std::string Name;
  std::string Done;
  std::string Checked;
  uint64_t Lost = 0;
  std::string Problem;  // empty when the scenario passed
  double Seconds = 0;
};

// Prints the line; true when the scenario passed.
bool Report(const ScenarioResult& result);

class Stopwatch {
 public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
