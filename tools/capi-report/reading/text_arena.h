// Copies of short texts that stay in place until the arena is emptied: the
// storage behind the views of the records the parser is still holding.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace capi_report {

class TextArena {
 public:
  std::string_view Copy(std::string_view text);
  // Forgets every copy; the blocks are kept for the next ones.
  void Clear();

 private:
  static constexpr std::size_t kBlock = 256 * 1024;
  struct Block {
    std::unique_ptr<char[]> Data;
    std::size_t Size = 0;
  };
  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // the block being filled
  std::size_t used_ = 0;     // bytes used in it
};

}  // namespace capi_report
