// Whether a library file is a copy of the trace module, told from its bytes before it is
// loaded: every copy carries the option records (capi/options.h), whatever their values,
// and no other library does. Loading a copy would run its entry, which would search for a
// library again and forward to itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "capi/options.h"

namespace platform {

enum class ModuleFile { kOther, kTraceModule, kUnreadable };

// The trace module is far smaller; a file is read no further than this.
inline constexpr std::size_t kModuleFileReach = std::size_t{16} << 20;

namespace module_file {

inline constexpr std::size_t kPiece = 8192;
inline constexpr std::size_t kLongestRecord = [] {
  std::size_t longest = 0;
  for (const capi::OptionLayout& option : capi::kOptions) {
    longest = std::max(longest, option.RecordSize());
  }
  return longest;
}();

// A record as built or as set: its marker, one value byte, "]" and NUL.
inline bool HoldsRecord(const uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  for (const capi::OptionLayout& option : capi::kOptions) {
    for (std::size_t at = text.find(option.Marker); at != std::string_view::npos;
         at = text.find(option.Marker, at + 1)) {
      const std::size_t value = at + option.ValueIndex();
      if (value + 2 < size && text[value + 1] == ']' && text[value + 2] == '\0') return true;
    }
  }
  return false;
}

}  // namespace module_file

// READ(into, most) fills up to MOST bytes and returns how many, 0 at the end of the
// file, a negative number when the file cannot be read. A record may straddle two
// pieces: the bytes that could begin one are kept for the next.
template <typename Read>
ModuleFile KindOfModuleFile(Read&& read) {
  using namespace module_file;
  constexpr std::size_t kKeep = kLongestRecord - 1;
  uint8_t buffer[kKeep + kPiece];
  std::size_t held = 0;
  std::size_t total = 0;
  while (total < kModuleFileReach) {
    const long got = read(buffer + held, kPiece);
    if (got < 0 || static_cast<std::size_t>(got) > kPiece) return ModuleFile::kUnreadable;
    if (got == 0) return ModuleFile::kOther;
    held += static_cast<std::size_t>(got);
    total += static_cast<std::size_t>(got);
    if (HoldsRecord(buffer, held)) return ModuleFile::kTraceModule;
    const std::size_t keep = std::min(held, kKeep);
    std::memmove(buffer, buffer + held - keep, keep);
    held = keep;
  }
  return ModuleFile::kOther;
}

}  // namespace platform
