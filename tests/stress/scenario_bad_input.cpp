#include "tests/stress/scenarios.h"
bool RunBadInput(bool) {
  return true;
}
