// The search index of one chunk of the page's text: which three-byte sequences
// (trigrams) of its text, in lower case, and of the meanings the page shows
// beside its values occur, as a Bloom filter of one hash. The page searches
// only the chunks that hold every trigram of the query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace capi_report {

class SearchGrams {
 public:
  SearchGrams();

  // Adds the trigrams of a line (of the text or of a meaning); a line that the
  // chunk had before is passed over at the cost of its hash.
  void AddLine(std::string_view line);
  // The filter's bytes, bit b of the hash h at byte h / 8.
  const std::string& Bits() const { return bits_; }
  void Clear();

 private:
  void Add(std::string_view text);

  std::string bits_;
  std::vector<uint64_t> seen_;  // hashes of the lines added, open addressing; 0 free
  std::size_t seenCount_ = 0;
};

}  // namespace capi_report
