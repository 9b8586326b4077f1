#include "tools/capi-report/model/facility_text.h"

#include <cstdio>

#include "tools/capi-report/model/byte_reader.h"
#include "tools/capi-report/model/capi_values.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/model/element_text.h"
#include "tools/capi-report/model/value_table.h"
#include "tools/capi-report/number_text.h"

namespace capi_report {
namespace {

constexpr uint32_t kDtmf = 1;
constexpr uint32_t kSupplementaryServices = 3;

constexpr Named kSelectors[] = {
    {0, "handset"},
    {1, "DTMF"},
    {2, "V.42 bis"},
    {3, "supplementary services"},
    {4, "power management wakeup"},
    {5, "line interconnect"},
};
constexpr Named kDtmfFunctions[] = {
    {1, "start DTMF listen"},
    {2, "stop DTMF listen"},
    {3, "send DTMF digits"},
};
constexpr Named kDtmfResults[] = {
    {0, "sending of DTMF digits initiated"},
    {1, "incorrect DTMF digit"},
    {2, "unknown DTMF request"},
};
constexpr Named kServiceFunctions[] = {
    {0x0000, "Get supported services"},
    {0x0001, "Listen"},
    {0x0002, "Hold"},
    {0x0003, "Retrieve"},
    {0x0004, "Suspend"},
    {0x0005, "Resume"},
    {0x0006, "ECT (explicit call transfer)"},
    {0x0007, "3PTY begin"},
    {0x0008, "3PTY end"},
    {0x0009, "CF activate"},
    {0x000A, "CF deactivate"},
    {0x000B, "CF interrogate parameters"},
    {0x000C, "CF interrogate numbers"},
    {0x000D, "CD (call deflection)"},
    {0x000E, "MCID (malicious call identification)"},
};
constexpr Named kCharges[] = {
    {0x4000, "charge information in charge units"},
    {0x4001, "charge information in national currency"},
};
static_assert(Ascending(kSelectors) && Ascending(kDtmfFunctions) && Ascending(kDtmfResults) &&
              Ascending(kServiceFunctions) && Ascending(kCharges));

constexpr uint32_t kMessageType = 0x8000;  // InfoNumber bit 15: a message type

std::string ServiceFunction(uint32_t function) {
  const std::string_view name = Find(kServiceFunctions, function);
  return name.empty() ? "function " + Hex4(function) : std::string(name);
}

std::string DtmfText(FacilityPart part, std::string_view content) {
  ByteReader bytes(content);
  switch (part) {
    case FacilityPart::Request: {
      const auto function = bytes.Word(), tone = bytes.Word(), gap = bytes.Word();
      if (!gap) return Rendering(content);
      std::string text = NameOr(kDtmfFunctions, *function, "function");
      if (const auto digits = bytes.Struct(); digits && !digits->empty()) {
        text += " \"" + PrintableText(*digits) + "\"";
      }
      text += ", tone " + std::to_string(*tone) + " ms, gap " + std::to_string(*gap) + " ms";
      if (const auto characteristics = bytes.Struct();
          characteristics && !characteristics->empty()) {
        text += ", characteristics " + Rendering(*characteristics);
      }
      if (const std::string_view rest = bytes.Rest(); !rest.empty()) {
        text += ", then " + Rendering(rest);
      }
      return text;
    }
    case FacilityPart::Confirmation: {
      const auto result = bytes.Word();
      if (!result || !bytes.AtEnd()) return Rendering(content);
      return NameOr(kDtmfResults, *result, "DTMF result");
    }
    case FacilityPart::Indication:
      return "DTMF digits \"" + PrintableText(content) + "\"";
  }
  return {};
}

std::string ServiceText(FacilityPart part, std::string_view content) {
  ByteReader bytes(content);
  const auto function = bytes.Word();
  const auto parameter = bytes.Struct();
  if (!parameter) return Rendering(content);
  std::string text = ServiceFunction(*function);
  ByteReader inner(*parameter);
  if (part == FacilityPart::Confirmation) {
    // The confirmation's parameter begins with the service's own Info.
    if (const auto info = inner.Word()) {
      text += ": " + Hex4(*info);
      if (const std::string meaning = InfoText(*info); !meaning.empty()) {
        text += " (" + meaning + ")";
      }
    }
  }
  if (const std::string_view rest = inner.Rest(); !rest.empty()) text += ", " + Rendering(rest);
  if (const std::string_view rest = bytes.Rest(); !rest.empty()) {
    text += ", then " + Rendering(rest);
  }
  return text;
}

}  // namespace

std::string_view FacilitySelectorName(uint32_t selector) {
  return Find(kSelectors, selector);
}

std::string FacilityText(uint32_t selector, FacilityPart part, std::string_view content) {
  if (content.empty()) return {};
  if (selector == kDtmf) return DtmfText(part, content);
  if (selector == kSupplementaryServices) return ServiceText(part, content);
  return {};
}

std::string DtmfDigits(uint32_t selector, FacilityPart part, std::string_view content) {
  if (selector != kDtmf) return {};
  if (part == FacilityPart::Indication) return PrintableText(content);
  if (part != FacilityPart::Request) return {};
  ByteReader bytes(content);
  bytes.Word();
  bytes.Word();
  bytes.Word();
  const auto digits = bytes.Struct();
  return digits ? PrintableText(*digits) : std::string();
}

std::string InfoNumberText(uint32_t infoNumber) {
  if ((infoNumber & kMessageType) != 0) {
    const std::string_view name = MessageTypeName(infoNumber & 0xFF);
    if ((infoNumber & 0x7F00) != 0 || name.empty()) return {};
    return "Q.931 message " + std::string(name);
  }
  if (const std::string_view charge = Find(kCharges, infoNumber); !charge.empty()) {
    return std::string(charge);
  }
  if (infoNumber > 0xFF) return {};
  const std::string_view name = ElementName(infoNumber);
  return name.empty() ? std::string() : "element " + std::string(name);
}

std::string InfoElementText(uint32_t infoNumber, std::string_view content) {
  if (content.empty()) return {};
  if (!Find(kCharges, infoNumber).empty()) {
    ByteReader bytes(content);
    const auto total = bytes.Dword();
    if (!total || !bytes.AtEnd()) return Rendering(content);
    return infoNumber == 0x4000 ? std::to_string(*total) + " charge units"
                                : std::to_string(*total) + " in national currency";
  }
  if (infoNumber > 0xFF) return {};
  return ElementText(infoNumber, content);
}

}  // namespace capi_report
