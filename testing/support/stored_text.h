// Text as the protocol file stores it.
#pragma once

#include <string>
#include <string_view>

namespace support {

// Every LF as CR LF.
inline std::string Stored(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

}  // namespace support
