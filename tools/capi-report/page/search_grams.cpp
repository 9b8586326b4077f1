#include "tools/capi-report/page/search_grams.h"

#include <array>
#include <functional>

#include "tools/capi-report/page/page_layout.h"

namespace capi_report {
namespace {

constexpr uint32_t kBits = page::SearchGrams::Bits;
static_assert(kBits >= 3 && kBits <= 24);

// ASCII letters in lower case, as the page's search takes text; other bytes as
// they are (a query's trigram that is not all ASCII is never looked up).
constexpr std::array<uint8_t, 256> kLower = [] {
  std::array<uint8_t, 256> lower{};
  for (int c = 0; c < 256; ++c) lower[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower;
}();

}  // namespace

// Lines remembered per chunk: a chunk of 256 KiB has a few thousand.
constexpr std::size_t kSeenSlots = 1 << 13;

SearchGrams::SearchGrams() : bits_(std::size_t{1} << (kBits - 3), '\0'), seen_(kSeenSlots) {}

void SearchGrams::AddLine(std::string_view line) {
  const uint64_t hash = std::hash<std::string_view>{}(line) | 1;
  if (seenCount_ < kSeenSlots / 2) {
    std::size_t slot = hash & (kSeenSlots - 1);
    for (; seen_[slot] != 0; slot = (slot + 1) & (kSeenSlots - 1)) {
      if (seen_[slot] == hash) return;
    }
    seen_[slot] = hash;
    seenCount_ += 1;
  }
  Add(line);
}

void SearchGrams::Add(std::string_view text) {
  auto* bits = reinterpret_cast<uint8_t*>(bits_.data());
  uint32_t gram = 0;
  bool unsure = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    gram = ((gram << 8) | kLower[static_cast<uint8_t>(text[i])]) & 0xFFFFFF;
    // U+0130 and U+212A are ASCII letters in lower case to the page's search,
    // which this filter cannot tell.
    unsure |= (gram & 0xFFFF) == 0xC4B0 || gram == 0xE284AA;
    const uint32_t hash = (gram * page::SearchGrams::Multiplier) >> (32 - kBits);
    if (i >= 2) bits[hash >> 3] |= static_cast<uint8_t>(1 << (hash & 7));
  }
  // A chunk with them is searched whatever the query.
  if (unsure) bits_.assign(bits_.size(), '\xFF');
}

void SearchGrams::Clear() {
  bits_.assign(bits_.size(), '\0');
  seen_.assign(kSeenSlots, 0);
  seenCount_ = 0;
}

}  // namespace capi_report
