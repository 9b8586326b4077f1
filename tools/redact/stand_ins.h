// The stand-ins of one collection of protocols: the same text always gets the same stand-in,
// digits as many as it has bytes, and different texts different ones (as long as there are
// digits enough), so that calls can still be told apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace redact {

class StandIns {
 public:
  // The n-th text of a length to be seen gets n in decimal, with leading zeros to that length
  // (counted on from 0 once the length's numbers are used up).
  const std::string& For(std::string_view text);

 private:
  std::unordered_map<std::string, std::string> given_;
  std::vector<uint64_t> seen_;  // by length: how many texts of it
};

}  // namespace redact
