#include "tools/capi-report/model/readouts.h"

#include "tools/capi-report/model/b_protocol_text.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/model/element_text.h"
#include "tools/capi-report/model/facility_text.h"

namespace capi_report {
namespace {

// The bytes of a struct's value, or none for one without (default, cut, unreadable).
std::optional<std::string> Content(const Parameter& p) {
  if (p.HasMembers || p.Note.Kind != MarkerKind::None || p.Value == "default") return std::nullopt;
  return BytesOf(p.Value);
}

// A member of the struct whose line is params[at], as a number.
std::optional<uint32_t> Member(const MessageRecord& message, std::size_t at,
                               std::string_view name) {
  for (std::size_t i = at + 1; i < message.Params.size() && message.Params[i].Depth == 2; ++i) {
    const Parameter& p = message.Params[i];
    if (p.Name == name && p.Note.Kind == MarkerKind::None) return ParseHex(p.Value);
  }
  return std::nullopt;
}

// The struct line above a member.
std::size_t StructOf(const MessageRecord& message, std::size_t member) {
  std::size_t at = member;
  while (at > 0 && message.Params[at].Depth != 1) --at;
  return at;
}

std::optional<FacilityPart> FacilityPartOf(std::string_view name) {
  if (name == "FacilityRequestParameter") return FacilityPart::Request;
  if (name == "FacilityConfirmationParameter") return FacilityPart::Confirmation;
  if (name == "FacilityIndicationParameter") return FacilityPart::Indication;
  return std::nullopt;
}

std::string ReadParameter(const MessageRecord& message, std::size_t index,
                          std::optional<uint32_t> b3Protocol) {
  const Parameter& p = message.Params[index];
  const std::string_view name = p.Name;
  if (name == "InfoNumber" || name == "FacilitySelector") {
    const auto value = p.Note.Kind == MarkerKind::None ? ParseHex(p.Value) : std::nullopt;
    if (!value) return {};
    return name == "InfoNumber" ? InfoNumberText(*value)
                                : std::string(FacilitySelectorName(*value));
  }
  const std::optional<std::string> content = Content(p);
  if (!content || content->empty()) return {};
  if (name == "CalledPartyNumber" || name == "CallingPartyNumber" || name == "ConnectedNumber") {
    return ReadPartyNumber(*content).Text;
  }
  if (name.ends_with("Subaddress")) return SubaddressText(*content);
  if (name == "BC" || name == "LLC") return BearerText(*content, name == "LLC");
  if (name == "HLC") return HighLayerText(*content);
  if (name == "Keypadfacility") return CharactersText(*content);
  if (name == "NCPI") return b3Protocol ? NcpiText(*b3Protocol, *content) : std::string();
  if (name == "InfoElement") {
    const auto number = message.Number32("InfoNumber");
    return number ? InfoElementText(*number, *content) : std::string();
  }
  if (const auto part = FacilityPartOf(name)) {
    const auto selector = message.Number32("FacilitySelector");
    return selector ? FacilityText(*selector, *part, *content) : std::string();
  }
  if (p.Depth == 2 && name.ends_with("configuration")) {
    const std::size_t owner = StructOf(message, index);
    const std::string protocolName = std::string(name.substr(0, 2)) + "protocol";
    const auto protocol = Member(message, owner, protocolName);
    if (!protocol) return {};
    if (name == "B1configuration") return B1ConfigurationText(*protocol, *content);
    if (name == "B2configuration") return B2ConfigurationText(*protocol, *content);
    return B3ConfigurationText(*protocol, *content);
  }
  return {};
}

}  // namespace

std::optional<BProtocols> BProtocolsOf(const MessageRecord& message) {
  for (std::size_t i = 0; i < message.Params.size(); ++i) {
    const Parameter& p = message.Params[i];
    if (p.Depth != 1 || p.Name != "BProtocol") continue;
    if (!p.HasMembers) {
      if (p.Value == "default") return BProtocols{};
      return std::nullopt;
    }
    const auto b1 = Member(message, i, "B1protocol"), b2 = Member(message, i, "B2protocol"),
               b3 = Member(message, i, "B3protocol");
    if (!b1 || !b2 || !b3) return std::nullopt;
    return BProtocols{*b1, *b2, *b3};
  }
  return std::nullopt;
}

std::vector<Readout> ReadOut(const MessageRecord& message, std::optional<uint32_t> b3Protocol) {
  std::vector<Readout> readouts;
  for (std::size_t i = 0; i < message.Params.size(); ++i) {
    std::string text = ReadParameter(message, i, b3Protocol);
    if (!text.empty()) readouts.push_back({static_cast<uint32_t>(i), std::move(text)});
  }
  return readouts;
}

}  // namespace capi_report
