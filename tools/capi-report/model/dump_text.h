// Byte strings as message blocks show them, read back: "<81>5550100" is the byte
// 0x81 and the digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace capi_report {

// The bytes that the rendering shows, or none when it is no such rendering.
std::optional<std::string> BytesOf(std::string_view rendering);

// The digits of a CalledPartyNumber or CallingPartyNumber value: the number
// without its leading type octet (and the calling number's presentation octet);
// other bytes than printable ASCII as "<xx>". Empty for "default".
std::string PartyDigits(std::string_view rendering, bool calling);

}  // namespace capi_report
