// The meanings that CAPI 2.0 gives to Info, Reason, CIP and B protocol values.
// Every function returns an empty text for a value that has no meaning there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace capi_report {

// Info parameters and the results of the CAPI calls: classes 0x00xx to 0x35xx. A
// value that its class leaves undefined is named by its class.
std::string InfoText(uint32_t info);
// Reason of DISCONNECT_IND and Reason_B3 of DISCONNECT_B3_IND: 0 is a clearing
// without cause; the others are Info values (layer errors 0x33xx, ISDN causes 0x34xx,
// modem errors 0x35xx).
std::string ReasonText(uint32_t reason);
// The name of an ISDN cause value (the low seven bits of 0x34xx).
std::string_view CauseText(uint32_t cause);
std::string_view CipText(uint32_t cip);
std::string_view B1ProtocolText(uint32_t protocol);
std::string_view B2ProtocolText(uint32_t protocol);
std::string_view B3ProtocolText(uint32_t protocol);
std::string_view RejectText(uint32_t reject);

// Reasons that mean the connection was cleared as intended.
bool NormalClearing(uint32_t reason);
bool NormalClearingB3(uint32_t reasonB3);

// The meaning of a parameter's value, chosen by the parameter's name ("Info",
// "Reason", "Reason_B3", "CIPValue", "B1protocol", "B2protocol", "B3protocol",
// "Reject");
// empty for other parameters and for values without one.
std::string Explain(std::string_view parameter, uint32_t value);
// Whether Explain knows the parameter at all.
bool Explained(std::string_view parameter);
// Whether a value tells of a failure: an Info or call result ("Result") above
// 0xFF, a Reason or Reason_B3 that is no normal clearing.
bool Failing(std::string_view parameter, uint32_t value);

}  // namespace capi_report
