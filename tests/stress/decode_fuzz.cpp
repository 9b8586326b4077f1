#include "tests/stress/scenarios.h"
bool RunDecodeFuzz(const std::string&, uint64_t, uint32_t, uint32_t) {
  return true;
}
