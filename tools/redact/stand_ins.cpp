#include "tools/redact/stand_ins.h"

namespace redact {

const std::string& StandIns::For(std::string_view text) {
  const auto [at, added] = given_.try_emplace(std::string(text));
  if (!added) return at->second;
  if (seen_.size() <= text.size()) seen_.resize(text.size() + 1);
  uint64_t number = ++seen_[text.size()];
  std::string digits(text.size(), '0');
  for (std::size_t i = digits.size(); i-- > 0 && number != 0; number /= 10) {
    digits[i] = static_cast<char>('0' + number % 10);
  }
  at->second = std::move(digits);
  return at->second;
}

}  // namespace redact
