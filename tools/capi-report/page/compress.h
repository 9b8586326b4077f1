// Raw deflate (RFC 1951) by zlib, as browsers inflate it with
// DecompressionStream("deflate-raw").
#pragma once

#include <string>
#include <string_view>

namespace capi_report {

// Appends the compressed form of `input` to `out`.
void Deflate(std::string_view input, std::string& out);

}  // namespace capi_report
