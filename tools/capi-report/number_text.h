// Numbers as people read them.
#pragma once

#include <cstdint>
#include <string>

namespace capi_report {

// With the thousands apart: 1,234,567.
inline std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace capi_report
