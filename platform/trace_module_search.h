// Whether a library is a copy of the trace module, told from its bytes (its file before it
// is loaded, or its image) by the rule of capi/options.h: a copy holds the module's option
// records, and no other library does. Loading a copy would run its entry, which would
// search for a library again and forward to itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "capi/options.h"

namespace platform {

enum class LibraryKind { kOther, kTraceModule, kUnreadable };

// The trace module is far smaller; a library is read no further than this.
inline constexpr std::size_t kLibraryReach = std::size_t{16} << 20;
inline constexpr std::size_t kLibraryPiece = 8192;

// READ(into, most) fills up to MOST bytes and returns how many, 0 at the end, a negative
// number when the bytes cannot be read. A record may straddle two pieces: the bytes that
// could begin one are kept for the next. Markers are of 1 to kLibraryPiece - 3 bytes.
template <typename Read>
LibraryKind KindOfLibrary(std::span<const std::string_view> markers, Read&& read) {
  std::size_t longest = 0;
  for (std::string_view marker : markers) longest = std::max(longest, marker.size());
  const std::size_t record = longest + 3;
  if (longest == 0 || record > kLibraryPiece) return LibraryKind::kUnreadable;
  uint8_t buffer[2 * kLibraryPiece];
  std::size_t held = 0;
  std::size_t total = 0;
  while (total < kLibraryReach) {
    const long got = read(buffer + held, kLibraryPiece);
    if (got < 0 || static_cast<std::size_t>(got) > kLibraryPiece) return LibraryKind::kUnreadable;
    if (got == 0) return LibraryKind::kOther;
    held += static_cast<std::size_t>(got);
    total += static_cast<std::size_t>(got);
    const std::string_view text(reinterpret_cast<const char*>(buffer), held);
    if (capi::HoldsOptionRecords(text, markers)) return LibraryKind::kTraceModule;
    const std::size_t keep = std::min(held, record - 1);
    std::memmove(buffer, buffer + held - keep, keep);
    held = keep;
  }
  return LibraryKind::kOther;
}

}  // namespace platform
