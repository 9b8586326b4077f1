// Whether a library file is a copy of the trace module, told from its bytes before it is
// loaded: a copy carries the module's marks (its option records up to their value bytes,
// which capi-options and byte editors look for once in the file), and no other library
// does. Loading a copy would run its entry, which would search for a library again and
// forward to itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace platform {

enum class ModuleFile { kOther, kTraceModule, kUnreadable };

// The trace module is far smaller; a file is read no further than this.
inline constexpr std::size_t kModuleFileReach = std::size_t{16} << 20;
inline constexpr std::size_t kModuleFilePiece = 8192;

// READ(into, most) fills up to MOST bytes and returns how many, 0 at the end of the
// file, a negative number when the file cannot be read. A mark may straddle two pieces:
// the bytes that could begin one are kept for the next. Marks are of 1 to
// kModuleFilePiece bytes.
template <typename Read>
ModuleFile KindOfModuleFile(std::span<const std::string_view> marks, Read&& read) {
  std::size_t longest = 0;
  for (std::string_view mark : marks) longest = std::max(longest, mark.size());
  if (longest == 0 || longest > kModuleFilePiece) return ModuleFile::kUnreadable;
  uint8_t buffer[2 * kModuleFilePiece];
  std::size_t held = 0;
  std::size_t total = 0;
  while (total < kModuleFileReach) {
    const long got = read(buffer + held, kModuleFilePiece);
    if (got < 0 || static_cast<std::size_t>(got) > kModuleFilePiece) return ModuleFile::kUnreadable;
    if (got == 0) return ModuleFile::kOther;
    held += static_cast<std::size_t>(got);
    total += static_cast<std::size_t>(got);
    const std::string_view text(reinterpret_cast<const char*>(buffer), held);
    for (std::string_view mark : marks) {
      if (!mark.empty() && text.find(mark) != std::string_view::npos) {
        return ModuleFile::kTraceModule;
      }
    }
    const std::size_t keep = std::min(held, longest - 1);
    std::memmove(buffer, buffer + held - keep, keep);
    held = keep;
  }
  return ModuleFile::kOther;
}

}  // namespace platform
