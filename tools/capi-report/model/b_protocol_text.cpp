#include "tools/capi-report/model/b_protocol_text.h"

#include "tools/capi-report/model/byte_reader.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/model/read_parts.h"
#include "tools/capi-report/model/value_table.h"
#include "tools/capi-report/number_text.h"

namespace capi_report {
namespace {

constexpr Named kParities[] = {{0, "no parity"}, {1, "odd parity"}, {2, "even parity"}};
constexpr Named kStopBits[] = {{0, "1 stop bit"}, {1, "2 stop bits"}};
constexpr Named kFaxFormats[] = {
    {0, "SFF"},           {1, "plain fax format (modified Huffman)"},
    {2, "PCX"},           {3, "DCX"},
    {4, "TIFF"},          {5, "ASCII"},
    {6, "extended ANSI"}, {7, "binary file transfer"},
};
static_assert(Ascending(kParities) && Ascending(kStopBits) && Ascending(kFaxFormats));

std::string Rate(uint32_t rate) {
  return rate == 0 ? "adaptive rate" : std::to_string(rate) + " bit/s";
}

// Rate, bits per character, parity and stop bits, the start of the asynchronous
// layouts; false when the content ends first.
bool ReadCharacterFormat(ReadParts& parts) {
  ByteReader& bytes = parts.Bytes();
  const auto rate = bytes.Word(), bits = bytes.Word(), parity = bytes.Word(), stop = bytes.Word();
  if (!stop) return false;
  parts.Add(Rate(*rate));
  parts.Add(std::to_string(*bits) + " bits per character");
  parts.Add(NameOr(kParities, *parity, "parity"));
  parts.Add(NameOr(kStopBits, *stop, "stop bits"));
  return true;
}

// The station ID and head line of a T.30 B3 configuration, after its first two words.
bool ReadFaxStation(ReadParts& parts, uint32_t format) {
  ByteReader& bytes = parts.Bytes();
  const auto station = bytes.Struct(), headLine = bytes.Struct();
  if (!headLine) return false;
  parts.Add(NameOr(kFaxFormats, format, "format"));
  if (!station->empty()) parts.Add("station ID \"" + PrintableText(*station) + "\"");
  if (!headLine->empty()) parts.Add("head line \"" + PrintableText(*headLine) + "\"");
  return true;
}

// Rate, options, format, pages and the remote station's ID: the T.30 NCPI.
std::optional<FaxFacts> ReadFax(ByteReader& bytes, uint32_t& options) {
  const auto rate = bytes.Word(), optionBits = bytes.Word(), format = bytes.Word();
  const auto pages = bytes.Word();
  const auto id = bytes.Struct();
  if (!id) return std::nullopt;
  FaxFacts fax;
  fax.Rate = *rate;
  options = *optionBits;
  fax.HighResolution = (options & 1) != 0;
  fax.Format = *format;
  fax.Pages = *pages;
  fax.RemoteId = PrintableText(*id);
  return fax;
}

}  // namespace

std::string B1ConfigurationText(uint32_t protocol, std::string_view content) {
  if (content.empty()) return {};
  ReadParts parts(content);
  ByteReader& bytes = parts.Bytes();
  switch (protocol) {
    case 2:  // V.110 asynchronous and synchronous
    case 3:
      if (!ReadCharacterFormat(parts)) return parts.Short();
      break;
    case 4: {  // T.30 modem: rate and transmit level, two words reserved
      const auto rate = bytes.Word(), level = bytes.Word();
      if (!level) return parts.Short();
      parts.Add(Rate(*rate));
      parts.Add("transmit level " + std::to_string(static_cast<int16_t>(*level)) + " dB");
      bytes.Word();
      bytes.Word();
      break;
    }
    case 7:  // the modems
    case 8:
    case 9: {
      if (!ReadCharacterFormat(parts)) return parts.Short();
      const auto options = bytes.Word(), negotiation = bytes.Word();
      if (!negotiation) return parts.Short();
      parts.Add("options " + HexNumber(*options));
      parts.Add("speed negotiation " + HexNumber(*negotiation));
      break;
    }
    default:
      return Rendering(content);
  }
  return parts.Text();
}

std::string B2ConfigurationText(uint32_t protocol, std::string_view content) {
  if (content.empty()) return {};
  ReadParts parts(content);
  ByteReader& bytes = parts.Bytes();
  switch (protocol) {
    case 0:  // X.75 SLP, SDLC, LAPD for X.25, X.75 with V.42 bis
    case 2:
    case 3:
    case 8: {
      const auto a = bytes.Byte(), b = bytes.Byte(), modulo = bytes.Byte(), window = bytes.Byte();
      const auto xid = bytes.Struct();
      if (!xid) return parts.Short();
      parts.Add("address A " + HexNumber(*a));
      parts.Add("address B " + HexNumber(*b));
      parts.Add("modulo " + std::to_string(*modulo));
      parts.Add("window " + std::to_string(*window));
      if (!xid->empty()) parts.Add("XID " + Rendering(*xid));
      break;
    }
    case 7: {  // modem error correction and compression
      const auto options = bytes.Word(), codeWords = bytes.Word(), longest = bytes.Word();
      if (!longest) return parts.Short();
      parts.Add("options " + HexNumber(*options));
      parts.Add(std::to_string(*codeWords) + " V.42 bis code words");
      parts.Add("strings up to " + std::to_string(*longest));
      break;
    }
    default:
      return Rendering(content);
  }
  return parts.Text();
}

std::string B3ConfigurationText(uint32_t protocol, std::string_view content) {
  if (content.empty()) return {};
  ReadParts parts(content);
  ByteReader& bytes = parts.Bytes();
  switch (protocol) {
    case 1:  // T.90NL, ISO 8208, X.25 DCE: the logical channels, modulo and window
    case 2:
    case 3: {
      uint16_t words[8];
      for (uint16_t& word : words) {
        const auto value = bytes.Word();
        if (!value) return parts.Short();
        word = *value;
      }
      parts.Add("incoming channels " + std::to_string(words[0]) + "-" + std::to_string(words[1]));
      parts.Add("two-way channels " + std::to_string(words[2]) + "-" + std::to_string(words[3]));
      parts.Add("outgoing channels " + std::to_string(words[4]) + "-" + std::to_string(words[5]));
      parts.Add("modulo " + std::to_string(words[6]));
      parts.Add("window " + std::to_string(words[7]));
      break;
    }
    case 4: {  // T.30: resolution, format, station ID, head line
      const auto resolution = bytes.Word(), format = bytes.Word();
      if (!format) return parts.Short();
      parts.Add(*resolution == 0   ? "standard resolution"
                : *resolution == 1 ? "high resolution"
                                   : "resolution " + HexNumber(*resolution));
      if (!ReadFaxStation(parts, *format)) return parts.Short();
      break;
    }
    case 5: {  // T.30 with extensions: its options word in place of the resolution
      const auto options = bytes.Word(), format = bytes.Word();
      if (!format) return parts.Short();
      parts.Add("options " + HexNumber(*options));
      if (!ReadFaxStation(parts, *format)) return parts.Short();
      break;
    }
    default:
      return Rendering(content);
  }
  return parts.Text();
}

std::optional<FaxFacts> ReadFaxNcpi(std::string_view content) {
  ByteReader bytes(content);
  uint32_t options = 0;
  return ReadFax(bytes, options);
}

std::string FaxText(const FaxFacts& fax) {
  std::string text =
      Rate(fax.Rate) + ", " + std::to_string(fax.Pages) + (fax.Pages == 1 ? " page" : " pages");
  if (!fax.RemoteId.empty()) text += ", remote station \"" + fax.RemoteId + "\"";
  return text;
}

std::string_view FaxFormatName(uint32_t format) {
  return Find(kFaxFormats, format);
}

std::string NcpiText(uint32_t b3Protocol, std::string_view content) {
  if (content.empty()) return {};
  ReadParts parts(content);
  ByteReader& bytes = parts.Bytes();
  switch (b3Protocol) {
    case 1:  // T.90NL, ISO 8208, X.25 DCE: flags, group and channel, then the packet's octets
    case 2:
    case 3: {
      const auto flags = bytes.Byte(), group = bytes.Byte(), channel = bytes.Byte();
      if (!channel) return parts.Short();
      parts.Add("channel group " + std::to_string(*group));
      parts.Add("channel " + std::to_string(*channel));
      if (*flags & 1) parts.Add("delivery confirmation");
      if (*flags & ~1u) parts.Add("flags " + HexNumber(*flags));
      break;
    }
    case 4:
    case 5: {
      uint32_t options = 0;
      const std::optional<FaxFacts> fax = ReadFax(bytes, options);
      if (!fax) return parts.Short();
      parts.Add(Rate(fax->Rate));
      parts.Add(fax->HighResolution ? "high resolution" : "standard resolution");
      if (options & ~1u) parts.Add("options " + HexNumber(options));
      parts.Add(NameOr(kFaxFormats, fax->Format, "format"));
      parts.Add(std::to_string(fax->Pages) + (fax->Pages == 1 ? " page" : " pages"));
      if (!fax->RemoteId.empty()) parts.Add("remote station \"" + fax->RemoteId + "\"");
      break;
    }
    case 7: {  // modem: the rate and the protocol in use
      const auto rate = bytes.Word(), protocol = bytes.Word();
      if (!protocol) return parts.Short();
      parts.Add(Rate(*rate));
      parts.Add("protocol " + HexNumber(*protocol));
      break;
    }
    default:
      return Rendering(content);
  }
  return parts.Text();
}

}  // namespace capi_report
