#include "tools/redact/protocol_redaction.h"

#include <algorithm>
#include <cstdint>

#include "decoder/parameter_catalogue.h"
#include "tools/redact/value_redaction.h"

namespace redact {
namespace {

using decoder::Param;

struct ParameterTreatment {
  Param Of;
  Treatment How;
};

// Parameters redacted whatever message they are in; those not named here stay as written.
constexpr ParameterTreatment kParameters[] = {
    {Param::CalledPartyNumber, {Treatment::Number, 1}},
    {Param::CallingPartyNumber, {Treatment::Number, 2}},
    {Param::ConnectedNumber, {Treatment::Number, 2}},
    {Param::CalledPartySubaddress, {Treatment::Number, 1}},
    {Param::CallingPartySubaddress, {Treatment::Number, 1}},
    {Param::ConnectedSubaddress, {Treatment::Number, 1}},
    {Param::Keypadfacility, {Treatment::Keys}},
    {Param::Useruserdata, {Treatment::Mask}},
    // Facility information elements; a fax's own and its remote station's ID and head line.
    {Param::Facilitydataarray, {Treatment::DigitRuns}},
    {Param::NCPI, {Treatment::DigitRuns}},
    {Param::B3configuration, {Treatment::DigitRuns}},
    {Param::Data, {Treatment::DataBlock}},
    {Param::Data64, {Treatment::DataBlock}},
};

// INFO_IND's InfoElement by the InfoNumber before it: Q.931's information elements of codeset
// 0 by their identifier. Charge information (0x4000, 0x4001) and a message type (bit 15) stay
// as written; every other element has its numbers replaced.
struct ElementTreatment {
  uint32_t InfoNumber;
  Treatment How;
};
constexpr ElementTreatment kElements[] = {
    {0x1C, {Treatment::DigitRuns}},  // facility
    {0x28, {Treatment::Mask}},       // display
    {0x2C, {Treatment::Keys}},       // keypad facility
    {0x4C, {Treatment::Number, 2}},  // connected number
    {0x4D, {Treatment::Number, 1}},  // connected subaddress
    {0x6C, {Treatment::Number, 2}},  // calling party number
    {0x6D, {Treatment::Number, 1}},  // calling party subaddress
    {0x70, {Treatment::Number, 1}},  // called party number
    {0x71, {Treatment::Number, 1}},  // called party subaddress
    {0x74, {Treatment::Number, 3}},  // redirecting number
    {0x76, {Treatment::Number, 2}},  // redirection number
    {0x7E, {Treatment::Mask}},       // user-user
    {0x4000, {Treatment::Keep}},     // charge units
    {0x4001, {Treatment::Keep}},     // charge in national currency
};
constexpr uint32_t kMessageType = 0x8000;
constexpr uint32_t kDtmf = 1;  // FacilitySelector

constexpr std::string_view Label(Param parameter) {
  return decoder::ParameterOf(parameter).Label;
}

std::optional<uint32_t> HexValue(std::string_view text) {
  if (text.size() < 3 || text.size() > 10 || !text.starts_with("0x")) return std::nullopt;
  uint32_t value = 0;
  for (char c : text.substr(2)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

Treatment ElementTreatmentOf(std::optional<uint32_t> infoNumber) {
  if (!infoNumber) return {Treatment::DigitRuns};
  if (*infoNumber & kMessageType) return {Treatment::Keep};
  for (const ElementTreatment& element : kElements) {
    if (element.InfoNumber == *infoNumber) return element.How;
  }
  return {Treatment::DigitRuns};
}

// FACILITY's parameter by the FacilitySelector before it: DTMF's digits, and the numbers of
// the other facilities (supplementary services: forwarding, deflection, ...).
Treatment FacilityTreatmentOf(std::string_view label, std::optional<uint32_t> selector) {
  if (selector != kDtmf) return {Treatment::DigitRuns};
  if (label == Label(Param::FacilityRequestParameter)) return {Treatment::DtmfRequest};
  if (label == Label(Param::FacilityIndicationParameter)) return {Treatment::Keys};
  return {Treatment::Keep};
}

bool FacilityParameter(std::string_view label) {
  return label == Label(Param::FacilityRequestParameter) ||
         label == Label(Param::FacilityConfirmationParameter) ||
         label == Label(Param::FacilityIndicationParameter);
}

}  // namespace

void ProtocolRedaction::Line(std::string_view line, std::string& out) {
  const std::string_view body =
      line.substr(0, line.ends_with('\r') ? line.size() - 1 : line.size());
  const std::size_t indent = body.find_first_not_of(' ');
  // A parameter line is indented by two blanks or more; any other line ends a message block.
  if (indent == std::string_view::npos || indent < 2) {
    selector_.reset();
    infoNumber_.reset();
    out += line;
    return;
  }
  const std::size_t labelEnd = std::min(body.find(' ', indent), body.size());
  const std::string_view label = body.substr(indent, labelEnd - indent);
  std::size_t at = body.find_first_not_of(' ', labelEnd);
  if (at == std::string_view::npos || body[at] != '=') {
    out += line;  // a nested struct, its members on the lines after it
    return;
  }
  ++at;
  if (at < body.size() && body[at] == ' ') ++at;
  const std::string_view value = body.substr(at);

  Treatment treatment;
  if (label == Label(Param::FacilitySelector)) {
    selector_ = HexValue(value);
  } else if (label == Label(Param::InfoNumber)) {
    infoNumber_ = HexValue(value);
  } else if (label == Label(Param::InfoElement)) {
    treatment = ElementTreatmentOf(infoNumber_);
  } else if (FacilityParameter(label)) {
    treatment = FacilityTreatmentOf(label, selector_);
  } else {
    for (const ParameterTreatment& parameter : kParameters) {
      if (label == Label(parameter.Of)) treatment = parameter.How;
    }
  }
  if (treatment.Is == Treatment::Keep) {
    out += line;
    return;
  }
  out.append(body.substr(0, at));
  out += RedactValue(value, treatment, standIns_);
  out.append(line.substr(body.size()));
}

void ProtocolRedaction::Add(std::string_view text, std::string& out) {
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view piece = text.substr(0, newline);
    if (overlong_) {
      MaskLettersAndDigits(piece, out);
    } else if (pending_.size() + piece.size() > kLongestLine) {
      MaskLettersAndDigits(pending_, out);
      MaskLettersAndDigits(piece, out);
      pending_.clear();
      overlong_ = true;
    } else if (newline != std::string_view::npos && pending_.empty()) {
      Line(piece, out);
    } else {
      pending_.append(piece);
      if (newline != std::string_view::npos) {
        Line(pending_, out);
        pending_.clear();
      }
    }
    if (newline == std::string_view::npos) return;
    out += '\n';
    overlong_ = false;
    text.remove_prefix(newline + 1);
  }
}

void ProtocolRedaction::Finish(std::string& out) {
  if (!pending_.empty()) Line(pending_, out);
  pending_.clear();
  overlong_ = false;
}

std::string RedactProtocol(std::string_view text, StandIns& standIns) {
  ProtocolRedaction redaction(standIns);
  std::string out;
  redaction.Add(text, out);
  redaction.Finish(out);
  return out;
}

}  // namespace redact
