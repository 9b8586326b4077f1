// Answers every call with "not installed"; only its presence matters to these tests.
#include "capi/entry_points.h"

namespace {

template <typename... Args>
capi::Result NotInstalled(Args...) {
  return capi::kNotInstalled;
}

}  // namespace

extern "C" {
#define CAPI_STANDIN(ordinal, name, missing, parameters, arguments) \
  capi::Result CAPI_CALL name parameters {                          \
    return NotInstalled arguments;                                  \
  }
CAPI_ENTRY_POINTS(CAPI_STANDIN)
#undef CAPI_STANDIN
}
