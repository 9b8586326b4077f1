#include "tools/capi-report/model/element_text.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "tools/capi-report/model/byte_reader.h"
#include "tools/capi-report/model/capi_values.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/model/read_parts.h"
#include "tools/capi-report/model/value_table.h"

namespace capi_report {
namespace {

constexpr uint8_t kExtension = 0x80;  // bit 8: the last octet of its group

constexpr Named kNumberTypes[] = {
    {0, "number of unknown type"},  {1, "international number"}, {2, "national number"},
    {3, "network-specific number"}, {4, "subscriber number"},    {6, "abbreviated number"},
};
constexpr Named kNumberingPlans[] = {
    {0, "unknown plan"},      {1, "ISDN/telephony plan (E.164)"}, {3, "data plan (X.121)"},
    {4, "telex plan (F.69)"}, {8, "national standard plan"},      {9, "private plan"},
};
constexpr Named kPresentations[] = {
    {0, "presentation allowed"},
    {1, "presentation restricted"},
    {2, "number not available due to interworking"},
};
constexpr Named kScreenings[] = {
    {0, "user-provided, not screened"},
    {1, "user-provided, verified and passed"},
    {2, "user-provided, verified and failed"},
    {3, "network provided"},
};
constexpr Named kSubaddressTypes[] = {{0, "NSAP (X.213/ISO 8348 AD2)"}, {2, "user specified"}};

constexpr Named kCodingStandards[] = {
    {1, "ISO/IEC coding standard"},
    {2, "national coding standard"},
    {3, "network-specific coding standard"},
};
constexpr Named kTransferCapabilities[] = {
    {0x00, "speech"},
    {0x08, "unrestricted digital information"},
    {0x09, "restricted digital information"},
    {0x10, "3.1 kHz audio"},
    {0x11, "unrestricted digital information with tones/announcements"},
    {0x18, "video"},
};
constexpr Named kTransferModes[] = {{0, "circuit mode"}, {2, "packet mode"}};
constexpr Named kTransferRates[] = {
    {0x10, "64 kbit/s"},   {0x11, "2 x 64 kbit/s"}, {0x13, "384 kbit/s"},
    {0x15, "1536 kbit/s"}, {0x17, "1920 kbit/s"},
};
constexpr uint32_t kMultirate = 0x18;
constexpr Named kLayer1Protocols[] = {
    {1, "V.110/X.30 rate adaption"},
    {2, "G.711 \u00b5-law"},
    {3, "G.711 A-law"},
    {4, "G.721 32 kbit/s ADPCM"},
    {5, "H.221 and H.242"},
    {6, "H.223 and H.245"},
    {7, "non-ITU-T standardized rate adaption"},
    {8, "V.120 rate adaption"},
    {9, "X.31 HDLC flag stuffing"},
};
constexpr Named kLayer2Protocols[] = {{2, "Q.921/I.441"}, {6, "X.25 link layer"}};
constexpr Named kLayer3Protocols[] = {{2, "Q.931/I.451"}, {6, "X.25 packet layer"}};

constexpr Named kHighLayers[] = {
    {0x01, "telephony"},
    {0x04, "facsimile group 2/3"},
    {0x21, "facsimile group 4 class I"},
    {0x24, "teletex basic and mixed mode, facsimile group 4 classes II and III"},
    {0x28, "teletex basic and processable mode"},
    {0x31, "teletex basic mode"},
    {0x32, "syntax-based videotex"},
    {0x33, "international videotex interworking"},
    {0x35, "telex"},
    {0x38, "message handling systems (X.400)"},
    {0x41, "OSI application (X.200)"},
    {0x42, "FTAM application (ISO 8571)"},
    {0x5E, "reserved for maintenance"},
    {0x5F, "reserved for management"},
    {0x60, "videotelephony"},
    {0x61, "videoconferencing"},
    {0x62, "audiographic conferencing"},
    {0x68, "multimedia services"},
};

constexpr Named kLocations[] = {
    {0, "user"},
    {1, "private network serving the local user"},
    {2, "public network serving the local user"},
    {3, "transit network"},
    {4, "public network serving the remote user"},
    {5, "private network serving the remote user"},
    {7, "international network"},
    {10, "network beyond the interworking point"},
};
constexpr Named kProgressDescriptions[] = {
    {1, "call is not end-to-end ISDN; further call progress information may be available in-band"},
    {2, "destination address is non-ISDN"},
    {3, "origination address is non-ISDN"},
    {4, "call has returned to the ISDN"},
    {5, "interworking has occurred and has resulted in a telecommunication service change"},
    {8, "in-band information or an appropriate pattern is now available"},
};

constexpr Named kElements[] = {
    {0x04, "Bearer capability"},
    {0x08, "Cause"},
    {0x10, "Call identity"},
    {0x14, "Call state"},
    {0x18, "Channel identification"},
    {0x1C, "Facility"},
    {0x1E, "Progress indicator"},
    {0x20, "Network-specific facilities"},
    {0x27, "Notification indicator"},
    {0x28, "Display"},
    {0x29, "Date/time"},
    {0x2C, "Keypad facility"},
    {0x34, "Signal"},
    {0x40, "Information rate"},
    {0x42, "End-to-end transit delay"},
    {0x4C, "Connected number"},
    {0x4D, "Connected subaddress"},
    {0x6C, "Calling party number"},
    {0x6D, "Calling party subaddress"},
    {0x70, "Called party number"},
    {0x71, "Called party subaddress"},
    {0x74, "Redirecting number"},
    {0x76, "Redirection number"},
    {0x78, "Transit network selection"},
    {0x79, "Restart indicator"},
    {0x7C, "Low layer compatibility"},
    {0x7D, "High layer compatibility"},
    {0x7E, "User-user"},
    {0xA0, "More data"},
    {0xA1, "Sending complete"},
};

constexpr Named kMessageTypes[] = {
    {0x01, "ALERTING"},
    {0x02, "CALL PROCEEDING"},
    {0x03, "PROGRESS"},
    {0x05, "SETUP"},
    {0x07, "CONNECT"},
    {0x0D, "SETUP ACKNOWLEDGE"},
    {0x0F, "CONNECT ACKNOWLEDGE"},
    {0x20, "USER INFORMATION"},
    {0x21, "SUSPEND REJECT"},
    {0x22, "RESUME REJECT"},
    {0x25, "SUSPEND"},
    {0x26, "RESUME"},
    {0x2D, "SUSPEND ACKNOWLEDGE"},
    {0x2E, "RESUME ACKNOWLEDGE"},
    {0x45, "DISCONNECT"},
    {0x46, "RESTART"},
    {0x4D, "RELEASE"},
    {0x4E, "RESTART ACKNOWLEDGE"},
    {0x5A, "RELEASE COMPLETE"},
    {0x60, "SEGMENT"},
    {0x62, "FACILITY"},
    {0x6E, "NOTIFY"},
    {0x75, "STATUS ENQUIRY"},
    {0x79, "CONGESTION CONTROL"},
    {0x7B, "INFORMATION"},
    {0x7D, "STATUS"},
};

static_assert(Ascending(kNumberTypes) && Ascending(kNumberingPlans) && Ascending(kPresentations) &&
              Ascending(kScreenings) && Ascending(kSubaddressTypes) &&
              Ascending(kCodingStandards) && Ascending(kTransferCapabilities) &&
              Ascending(kTransferModes) && Ascending(kTransferRates) &&
              Ascending(kLayer1Protocols) && Ascending(kLayer2Protocols) &&
              Ascending(kLayer3Protocols) && Ascending(kHighLayers) && Ascending(kLocations) &&
              Ascending(kProgressDescriptions) && Ascending(kElements) && Ascending(kMessageTypes));

// The octets after the one just read up to the end of its group (the one with
// the extension bit), shown as bytes: the details not read out here.
void SkipGroup(ReadParts& reading, uint8_t octet, std::string_view what) {
  std::string skipped;
  while ((octet & kExtension) == 0) {
    const auto next = reading.Bytes().Byte();
    if (!next) break;
    skipped += static_cast<char>(*next);
    octet = *next;
  }
  if (!skipped.empty()) reading.Add(std::string(what) + " " + Rendering(skipped));
}

// An element whose coding standard (bits 7 and 6 of octet 3) is not ITU-T's, whose
// meanings this reads: the standard's name and the bytes; none for ITU-T's.
std::optional<std::string> ForeignCoding(std::string_view content) {
  const std::string_view coding =
      Find(kCodingStandards, (static_cast<uint8_t>(content[0]) >> 5) & 3);
  if (coding.empty()) return std::nullopt;
  return std::string(coding) + ": " + Rendering(content);
}

// A cause or a progress indicator: octet 3 (coding standard, location) and 3a
// where its extension bit says it follows, then octet 4, whose value `named`
// names; the octets after it are `rest` ("diagnostics" of a cause).
template <typename Name>
std::string LocatedText(std::string_view content, Name named, std::string_view rest) {
  if (content.empty()) return {};
  if (auto foreign = ForeignCoding(content)) return std::move(*foreign);
  ReadParts reading(content);
  ByteReader& bytes = reading.Bytes();
  const auto octet3 = bytes.Byte();
  if ((*octet3 & kExtension) == 0) bytes.Byte();
  const auto octet4 = bytes.Byte();
  if (!octet4) return reading.Short();
  reading.Add(named(*octet4 & 0x7F) +
              " (location: " + NameOr(kLocations, *octet3 & 0x0F, "location") + ")");
  if (!rest.empty() && !bytes.Rest().empty()) {
    reading.Add(std::string(rest) + " " + Rendering(bytes.TakeRest()));
  }
  return reading.Text();
}

}  // namespace

PartyNumber ReadPartyNumber(std::string_view content) {
  PartyNumber number;
  if (content.empty()) return number;
  const auto octet3 = static_cast<uint8_t>(content[0]);
  std::size_t digits = 1;
  std::string details = NameOr(kNumberTypes, (octet3 >> 4) & 7, "number of reserved type") + ", " +
                        NameOr(kNumberingPlans, octet3 & 0x0F, "reserved plan");
  if ((octet3 & kExtension) == 0 && content.size() > 1) {
    const auto octet3a = static_cast<uint8_t>(content[1]);
    const uint32_t presentation = (octet3a >> 5) & 3;
    digits = 2;
    details += ", " + NameOr(kPresentations, presentation, "reserved presentation") + ", " +
               std::string(Find(kScreenings, octet3a & 3));
    if (presentation == 1) number.Shown = "restricted";
    if (presentation == 2) number.Shown = "not available";
  }
  number.Digits = PrintableText(content.substr(digits));
  const std::string_view lead =
      !number.Digits.empty()
          ? std::string_view(number.Digits)
          : (!number.Shown.empty() ? number.Shown : std::string_view("no digits"));
  number.Text = std::string(lead) + " (" + details + ")";
  return number;
}

std::string SubaddressText(std::string_view content) {
  if (content.empty()) return {};
  const auto octet3 = static_cast<uint8_t>(content[0]);
  std::string text = NameOr(kSubaddressTypes, (octet3 >> 4) & 7, "reserved type");
  if (octet3 & 0x08) text += ", odd number of digits";
  return text + ": " + Rendering(content.substr(1));
}

std::string BearerText(std::string_view content, bool lowLayer) {
  if (content.empty()) return {};
  const auto octet3 = static_cast<uint8_t>(content[0]);
  if (auto foreign = ForeignCoding(content)) return std::move(*foreign);
  ReadParts reading(content);
  ByteReader& bytes = reading.Bytes();
  bytes.Byte();
  reading.Add(NameOr(kTransferCapabilities, octet3 & 0x1F, "transfer capability"));
  if ((octet3 & kExtension) == 0) {
    if (!lowLayer) return reading.Text();
    const auto octet3a = bytes.Byte();
    if (!octet3a) return reading.Text();
    reading.Add((*octet3a & 0x40) != 0 ? "out-band negotiation possible"
                                       : "out-band negotiation not possible");
    SkipGroup(reading, *octet3a, "octet 3a");
  }
  const auto octet4 = bytes.Byte();
  if (!octet4) return reading.Text();
  const uint32_t rate = *octet4 & 0x1F;
  std::string mode = NameOr(kTransferModes, (*octet4 >> 5) & 3, "transfer mode");
  if (rate != 0) mode += " " + NameOr(kTransferRates, rate, "rate");
  SkipGroup(reading, *octet4, "octets 4a, 4b");
  if (rate == kMultirate) {
    const auto multiplier = bytes.Byte();
    if (!multiplier) return reading.Text();
    mode = NameOr(kTransferModes, (*octet4 >> 5) & 3, "transfer mode") + " " +
           std::to_string(*multiplier & 0x7F) + " x 64 kbit/s";
  }
  reading.Add(std::move(mode));
  // Octets 5, 6 and 7: the user information protocols of layers 1, 2 and 3.
  while (!bytes.AtEnd()) {
    const std::string_view rest = bytes.Rest();
    const auto octet = static_cast<uint8_t>(rest[0]);
    const uint32_t layer = (octet >> 5) & 3;
    if (layer == 0) break;
    bytes.Byte();
    const uint32_t protocol = octet & 0x1F;
    const std::string number = "layer " + std::to_string(layer);
    std::string name = layer == 1   ? NameOr(kLayer1Protocols, protocol, "protocol")
                       : layer == 2 ? NameOr(kLayer2Protocols, protocol, "protocol")
                                    : NameOr(kLayer3Protocols, protocol, "protocol");
    reading.Add(number + " " + name);
    SkipGroup(reading, octet, "with");
  }
  return reading.Text();
}

std::string HighLayerText(std::string_view content) {
  if (content.empty()) return {};
  if (auto foreign = ForeignCoding(content)) return std::move(*foreign);
  ReadParts reading(content);
  ByteReader& bytes = reading.Bytes();
  bytes.Byte();
  const auto octet4 = bytes.Byte();
  if (!octet4) return reading.Text();
  reading.Add(NameOr(kHighLayers, *octet4 & 0x7F, "characteristics"));
  if ((*octet4 & kExtension) == 0) {
    // Octet 4a: the extended characteristics that maintenance and management name.
    if (const auto octet4a = bytes.Byte()) {
      reading.Add("extended: " + NameOr(kHighLayers, *octet4a & 0x7F, "characteristics"));
    }
  }
  return reading.Text();
}

std::string CauseElementText(std::string_view content) {
  return LocatedText(
      content,
      [](uint32_t cause) {
        const std::string_view name = CauseText(cause);
        return "cause " + std::to_string(cause) + (name.empty() ? "" : ": " + std::string(name));
      },
      "diagnostics");
}

std::string ProgressText(std::string_view content) {
  return LocatedText(
      content,
      [](uint32_t description) {
        return NameOr(kProgressDescriptions, description, "progress description");
      },
      "");
}

std::string CharactersText(std::string_view content) {
  return "\"" + PrintableText(content) + "\"";
}

std::string DateTimeText(std::string_view content) {
  // Year (of the century), month, day, hour, minute, and perhaps second, in binary.
  if (content.size() < 5 || content.size() > 6) return Rendering(content);
  char text[32];
  const auto at = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<uint8_t>(content[i]));
  };
  std::snprintf(text, sizeof text, "%02u-%02u-%02u %02u:%02u", at(0), at(1), at(2), at(3), at(4));
  std::string result = text;
  if (content.size() == 6) {
    std::snprintf(text, sizeof text, ":%02u", at(5));
    result += text;
  }
  return result;
}

std::string_view ElementName(uint32_t identifier) {
  return Find(kElements, identifier);
}

std::string_view MessageTypeName(uint32_t type) {
  return Find(kMessageTypes, type);
}

std::string ElementText(uint32_t identifier, std::string_view content) {
  switch (identifier) {
    case 0x04:
      return BearerText(content, false);
    case 0x08:
      return CauseElementText(content);
    case 0x1E:
      return ProgressText(content);
    case 0x28:
    case 0x2C:
      return CharactersText(content);
    case 0x29:
      return DateTimeText(content);
    case 0x4C:
    case 0x6C:
    case 0x70:
      return ReadPartyNumber(content).Text;
    case 0x4D:
    case 0x6D:
    case 0x71:
      return SubaddressText(content);
    case 0x7C:
      return BearerText(content, true);
    case 0x7D:
      return HighLayerText(content);
    default:
      return {};
  }
}

}  // namespace capi_report
