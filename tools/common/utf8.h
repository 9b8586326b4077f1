// Windows names as the tools keep them, in UTF-8, and as the system's wide functions take
// them.
#pragma once

#include <string>
#include <string_view>

namespace tool {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace tool
