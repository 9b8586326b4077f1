// One input line of capi-decode: a CAPI message in hex, optionally followed by
// " | " and the hex bytes of the data block it points to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capi_decode {

struct HexLine {
  enum Result { kMessage, kSkipped, kBad };
  Result Kind = kSkipped;
  std::vector<uint8_t> Message;
  bool HasData = false;
  std::vector<uint8_t> Data;
  const char* Reason = nullptr;  // why a kBad line is rejected
};

// Blank lines and lines starting with '#' are skipped; a message needs 8 bytes.
HexLine ParseHexLine(const std::string& line);

}  // namespace capi_decode
