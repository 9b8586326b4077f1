#include "tools/capi-report/reading/text_arena.h"

#include <algorithm>
#include <cstring>

namespace capi_report {

std::string_view TextArena::Copy(std::string_view text) {
  if (text.empty()) return {};
  while (current_ < blocks_.size() && used_ + text.size() > blocks_[current_].Size) {
    ++current_;
    used_ = 0;
  }
  if (current_ == blocks_.size()) {
    const std::size_t size = std::max(kBlock, text.size());
    blocks_.push_back(Block{std::make_unique<char[]>(size), size});
    used_ = 0;
  }
  char* at = blocks_[current_].Data.get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, text.size()};
}

void TextArena::Clear() {
  // A block made for one outsized text is not kept.
  while (!blocks_.empty() && blocks_.back().Size > kBlock) blocks_.pop_back();
  current_ = 0;
  used_ = 0;
}

}  // namespace capi_report
