// Numbers as people read them, and as the report writes values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace capi_report {

// With the thousands apart: 1,234,567.
inline std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// "0x3490", as call records write results and the report writes Info and Reason.
inline std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// "0x1f", as message blocks write values.
inline std::string HexNumber(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// A tick count as the message blocks write it, hours:minutes:seconds:hundredths:
// "01:19:04:24".
inline std::string TicksText(uint32_t hundredths) {
  char text[32];
  const uint32_t s = hundredths / 100;
  std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60,
                hundredths % 100);
  return text;
}

// "text (meaning)", or the text alone when there is no meaning.
inline std::string WithMeaning(std::string text, std::string_view meaning) {
  if (!meaning.empty()) text += " (" + std::string(meaning) + ")";
  return text;
}

}  // namespace capi_report
