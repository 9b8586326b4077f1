// Tables of numbered meanings, each sorted by value, and their look-up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace capi_report {

struct Named {
  uint32_t Value;
  std::string_view Text;
};

template <std::size_t N>
constexpr bool Ascending(const Named (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i - 1].Value >= table[i].Value) return false;
  }
  return true;
}

// The text of the value, or empty.
template <std::size_t N>
std::string_view Find(const Named (&table)[N], uint32_t value) {
  const auto* it = std::lower_bound(std::begin(table), std::end(table), value,
                                    [](const Named& e, uint32_t v) { return e.Value < v; });
  return it != std::end(table) && it->Value == value ? it->Text : std::string_view();
}

// The text of the value, or what it is with its number: "reserved plan 5".
template <std::size_t N>
std::string NameOr(const Named (&table)[N], uint32_t value, std::string_view what) {
  const std::string_view text = Find(table, value);
  return !text.empty() ? std::string(text) : std::string(what) + " " + std::to_string(value);
}

}  // namespace capi_report
