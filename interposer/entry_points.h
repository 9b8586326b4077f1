// The eleven exported CAPI 2.0 entry points (ordinals 1 to 10 and 99).
#pragma once

#include "capi/entry_points.h"

extern "C" {
#define CAPI_EXPORT_DECLARATION(ordinal, name, missing, parameters, arguments) \
  capi::Result CAPI_CALL name parameters;
CAPI_ENTRY_POINTS(CAPI_EXPORT_DECLARATION)
#undef CAPI_EXPORT_DECLARATION
}
