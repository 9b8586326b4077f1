// Windows' own words for an error code, in UTF-8, without the closing period.
#pragma once

#include <string>

namespace tool {

std::string SystemWords(unsigned long error);

}  // namespace tool
