// The Q.931 information elements that CAPI messages carry, read out: each function
// takes the element's content as CAPI holds it (without identifier and length) and
// tells what its octets say. What the element does not define, or what follows what
// could be read, is shown as its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace capi_report {

// A party number: octet 3 (type of number, numbering plan), octet 3a (presentation,
// screening) where octet 3 lacks its extension bit, then the digits.
struct PartyNumber {
  std::string Digits;      // printable, other bytes as "<xx>"
  std::string_view Shown;  // "restricted" or "not available" when not allowed, else empty
  std::string Text;        // everything read out
};
PartyNumber ReadPartyNumber(std::string_view content);

// A called, calling or connected party's subaddress.
std::string SubaddressText(std::string_view content);
// Bearer capability, and low layer compatibility (`lowLayer`: octet 3a may follow octet 3).
std::string BearerText(std::string_view content, bool lowLayer);
// High layer compatibility.
std::string HighLayerText(std::string_view content);
std::string CauseElementText(std::string_view content);
std::string ProgressText(std::string_view content);
// Display and keypad facility: their characters.
std::string CharactersText(std::string_view content);
std::string DateTimeText(std::string_view content);

// The name of an element of codeset 0 by its identifier, or empty.
std::string_view ElementName(uint32_t identifier);
// The name of a Q.931 message by its message type, or empty.
std::string_view MessageTypeName(uint32_t type);
// The element read out by its identifier; empty for an element not read here.
std::string ElementText(uint32_t identifier, std::string_view content);

}  // namespace capi_report
