// Base64 (RFC 4648), the form in which the page carries its compressed blocks.
#pragma once

#include <string>
#include <string_view>

namespace capi_report {

void AppendBase64(std::string_view bytes, std::string& out);

}  // namespace capi_report
