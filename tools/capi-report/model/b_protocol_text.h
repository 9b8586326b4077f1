// The configurations of the B1, B2 and B3 protocols and the NCPI of a B3 protocol,
// read out as CAPI 2.0 lays them out for each protocol. A protocol whose layout is
// not read here, and whatever follows the layout, are shown as bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace capi_report {

std::string B1ConfigurationText(uint32_t protocol, std::string_view content);
std::string B2ConfigurationText(uint32_t protocol, std::string_view content);
std::string B3ConfigurationText(uint32_t protocol, std::string_view content);
std::string NcpiText(uint32_t b3Protocol, std::string_view content);

// B3 protocols 4 and 5: T.30 for fax group 3.
constexpr bool IsFax(uint32_t b3Protocol) {
  return b3Protocol == 4 || b3Protocol == 5;
}

// What a T.30 NCPI tells of a fax.
struct FaxFacts {
  uint32_t Rate = 0;  // bit/s
  bool HighResolution = false;
  uint32_t Format = 0;
  uint32_t Pages = 0;
  std::string RemoteId;  // printable, other bytes as "<xx>"
};
std::optional<FaxFacts> ReadFaxNcpi(std::string_view content);
// "14400 bit/s, 3 pages, remote station "+49 30 1234"".
std::string FaxText(const FaxFacts& fax);
// "SFF", "TIFF", ...; empty for a value T.30's formats lack.
std::string_view FaxFormatName(uint32_t format);

}  // namespace capi_report
