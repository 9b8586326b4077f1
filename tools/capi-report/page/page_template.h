// A page skeleton with named insertion points: "{{name}}" stands where the writer
// puts a part of its own.
#pragma once

#include <functional>
#include <string_view>

#include "tools/capi-report/text_sink.h"

namespace capi_report {

// Writes the skeleton's text and calls `fill` with the name of each insertion
// point in turn, in the order they stand.
void FillTemplate(std::string_view skeleton, TextSink& out,
                  const std::function<void(std::string_view name)>& fill);

}  // namespace capi_report
