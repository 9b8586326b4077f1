// Windows brings no faults of its own beyond the common ones: a full disk and a
// failed allocation are brought about natively.
#include "tests/stress/fault_common.h"

bool RunPlatformFaults(uint32_t) {
  return true;
}
