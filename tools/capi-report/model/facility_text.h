// FACILITY messages by their selector, and what INFO_IND's InfoNumber names, read
// out as CAPI 2.0 defines them. What is not read here is shown as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace capi_report {

// "DTMF", "supplementary services", ...; empty for a selector not named here.
std::string_view FacilitySelectorName(uint32_t selector);

enum class FacilityPart : uint8_t { Request, Confirmation, Indication };

// The FacilityRequestParameter, FacilityConfirmationParameter or
// FacilityIndicationParameter of a selector.
std::string FacilityText(uint32_t selector, FacilityPart part, std::string_view content);

// The DTMF digits a FACILITY_IND of the DTMF selector brings, or that a FACILITY_REQ
// sends; empty for other messages.
std::string DtmfDigits(uint32_t selector, FacilityPart part, std::string_view content);

// What an InfoNumber names: a Q.931 message, an information element or charge
// information; empty for a number not named here.
std::string InfoNumberText(uint32_t infoNumber);
// The InfoElement that comes with the InfoNumber, read out; empty when it is not read.
std::string InfoElementText(uint32_t infoNumber, std::string_view content);

}  // namespace capi_report
