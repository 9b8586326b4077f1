// What the report reads out of a parameter's bytes: Q.931 information elements,
// the B protocols' configurations and NCPI, FACILITY and INFO_IND.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/report/report_test_support.h"
#include "tools/capi-report/model/b_protocol_text.h"
#include "tools/capi-report/model/element_text.h"
#include "tools/capi-report/model/facility_text.h"
#include "tools/capi-report/model/readouts.h"

namespace capi_report {
namespace {

// "80 90 a3" as bytes; text in quotes as its characters: "'+49 30' 00".
std::string Bytes(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
    } else if (hex[i] == '\'') {
      const std::size_t end = hex.find('\'', i + 1);
      bytes += hex.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
      i += 2;
    }
  }
  return bytes;
}

struct ReadCase {
  const char* title;
  std::function<std::string(std::string_view)> read;
  const char* bytes;
  std::string text;
};

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, WhatTheOctetsSay) {
  EXPECT_EQ(GetParam().read(Bytes(GetParam().bytes)), GetParam().text);
}

const auto kParty = [](std::string_view c) { return ReadPartyNumber(c).Text; };
const auto kBc = [](std::string_view c) { return BearerText(c, false); };
const auto kLlc = [](std::string_view c) { return BearerText(c, true); };

INSTANTIATE_TEST_SUITE_P(
    Elements, Reads,
    testing::Values(
        ReadCase{"CalledNumber", kParty, "81 '5550100'",
                 "5550100 (number of unknown type, ISDN/telephony plan (E.164))"},
        ReadCase{"CallingNumberAllowed", kParty, "21 80 '301234567'",
                 "301234567 (national number, ISDN/telephony plan (E.164), presentation allowed, "
                 "user-provided, not screened)"},
        ReadCase{"CallingNumberRestricted", kParty, "00 a3",
                 "restricted (number of unknown type, unknown plan, presentation restricted, "
                 "network provided)"},
        ReadCase{"NotAvailable", kParty, "11 c3",
                 "not available (international number, ISDN/telephony plan (E.164), number not "
                 "available due to interworking, network provided)"},
        ReadCase{"ReservedTypeAndPlan", kParty, "f7 '1'",
                 "1 (number of reserved type 7, reserved plan 7)"},
        ReadCase{"Subaddress", SubaddressText, "a8 '12'",
                 "user specified, odd number of digits: 12"},
        ReadCase{"BcSpeech", kBc, "80 90 a3",
                 "speech, circuit mode 64 kbit/s, layer 1 G.711 A-law"},
        ReadCase{"BcData", kBc, "88 90",
                 "unrestricted digital information, circuit mode 64 kbit/s"},
        ReadCase{"BcMultirate", kBc, "88 98 86",
                 "unrestricted digital information, circuit mode 6 x 64 kbit/s"},
        ReadCase{"BcRateAdaptionDetails", kBc, "88 90 21 0f 80",
                 "unrestricted digital information, circuit mode 64 kbit/s, layer 1 V.110/X.30 "
                 "rate adaption, with <0f 80>"},
        ReadCase{"BcNationalCoding", kBc, "c0 90", "national coding standard: <c0 90>"},
        ReadCase{"BcCutShort", kBc, "80", "speech"},
        ReadCase{"BcTrailingBytes", kBc, "80 90 a3 01 02",
                 "speech, circuit mode 64 kbit/s, layer 1 G.711 A-law, then <01 02>"},
        ReadCase{"LlcWithNegotiation", kLlc, "08 c0 90 a2 c2 e6",
                 "unrestricted digital information, out-band negotiation possible, circuit "
                 "mode 64 kbit/s, layer 1 G.711 \u00b5-law, layer 2 Q.921/I.441, layer 3 X.25 "
                 "packet layer"},
        ReadCase{"HlcTelephony", HighLayerText, "91 81", "telephony"},
        ReadCase{"HlcFax", HighLayerText, "91 84", "facsimile group 2/3"},
        ReadCase{"HlcUnknown", HighLayerText, "91 8a", "characteristics 10"},
        ReadCase{"Cause", CauseElementText, "82 90",
                 "cause 16: Normal call clearing (location: public network serving the local "
                 "user)"},
        ReadCase{"CauseWithDiagnostics", CauseElementText, "04 80 a2 01",
                 "cause 34: No circuit/channel available (location: public network serving the "
                 "remote user), diagnostics <01>"},
        ReadCase{"CauseTooShort", CauseElementText, "82", "<82>"},
        ReadCase{"Progress", ProgressText, "82 88",
                 "in-band information or an appropriate pattern is now available (location: "
                 "public network serving the local user)"},
        ReadCase{"Display", CharactersText, "'Anna' 0a", "\"Anna<0a>\""},
        ReadCase{"DateTime", DateTimeText, "18 05 06 07 08 09", "24-05-06 07:08:09"},
        ReadCase{"DateTimeOfOddLength", DateTimeText, "18 05", "<18 05>"}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.title); });

const auto B1 = [](uint32_t p) {
  return [p](std::string_view c) { return B1ConfigurationText(p, c); };
};
const auto B2 = [](uint32_t p) {
  return [p](std::string_view c) { return B2ConfigurationText(p, c); };
};
const auto B3 = [](uint32_t p) {
  return [p](std::string_view c) { return B3ConfigurationText(p, c); };
};
const auto Ncpi = [](uint32_t p) { return [p](std::string_view c) { return NcpiText(p, c); }; };

INSTANTIATE_TEST_SUITE_P(
    BProtocols, Reads,
    testing::Values(
        ReadCase{"V110", B1(2), "80 25 08 00 00 00 00 00",
                 "9600 bit/s, 8 bits per character, no parity, 1 stop bit"},
        ReadCase{"FaxModem", B1(4), "00 00 f4 ff 00 00 00 00",
                 "adaptive rate, transmit level -12 dB"},
        ReadCase{"B1WithoutLayout", B1(0), "01 02", "<01 02>"},
        ReadCase{"X75", B2(0), "03 01 08 07 00",
                 "address A 0x3, address B 0x1, modulo 8, window 7"},
        ReadCase{"X75CutShort", B2(0), "03 01", "<03 01>"},
        ReadCase{"X25Channels", B3(2), "00 00 00 00 01 00 02 00 00 00 00 00 08 00 02 00",
                 "incoming channels 0-0, two-way channels 1-2, outgoing channels 0-0, modulo 8, "
                 "window 2"},
        ReadCase{"T30Configuration", B3(4), "01 00 00 00 0b '+49 30 1234' 04 'Fax1'",
                 "high resolution, SFF, station ID \"+49 30 1234\", head line \"Fax1\""},
        ReadCase{"T30ExtendedConfiguration", B3(5), "03 00 04 00 00 00", "options 0x3, TIFF"},
        ReadCase{"T30Ncpi", Ncpi(4), "40 38 01 00 00 00 03 00 0b '+49 30 5678'",
                 "14400 bit/s, high resolution, SFF, 3 pages, remote station \"+49 30 5678\""},
        ReadCase{"T30NcpiExtended", Ncpi(5), "60 09 00 00 01 00 01 00 00 07 08",
                 "2400 bit/s, standard resolution, plain fax format (modified Huffman), 1 page, "
                 "then <07 08>"},
        ReadCase{"T30NcpiCutShort", Ncpi(4), "40 38 01", "<40>8<01>"},
        ReadCase{"X25Ncpi", Ncpi(2), "01 00 05 10",
                 "channel group 0, channel 5, delivery "
                 "confirmation, then <10>"},
        ReadCase{"ModemNcpi", Ncpi(7), "80 70 01 00", "28800 bit/s, protocol 0x1"},
        ReadCase{"TransparentNcpi", Ncpi(0), "01", "<01>"}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.title); });

const auto Facility = [](uint32_t selector, FacilityPart part) {
  return [=](std::string_view c) { return FacilityText(selector, part, c); };
};
const auto Element = [](uint32_t number) {
  return [=](std::string_view c) { return InfoElementText(number, c); };
};

INSTANTIATE_TEST_SUITE_P(
    FacilityAndInfo, Reads,
    testing::Values(
        ReadCase{"SendDtmf", Facility(1, FacilityPart::Request), "03 00 28 00 28 00 03 '12#' 00",
                 "send DTMF digits \"12#\", tone 40 ms, gap 40 ms"},
        ReadCase{"ListenDtmf", Facility(1, FacilityPart::Request), "01 00 28 00 28 00 00 01 07",
                 "start DTMF listen, tone 40 ms, gap 40 ms, characteristics <07>"},
        ReadCase{"DtmfReceived", Facility(1, FacilityPart::Indication), "'42*'",
                 "DTMF digits \"42*\""},
        ReadCase{"DtmfConfirmed", Facility(1, FacilityPart::Confirmation), "01 00",
                 "incorrect DTMF digit"},
        ReadCase{"Hold", Facility(3, FacilityPart::Request), "02 00 00", "Hold"},
        ReadCase{"HoldConfirmed", Facility(3, FacilityPart::Confirmation), "02 00 02 0e 30",
                 "Hold: 0x300E (Supplementary service not supported)"},
        ReadCase{"UnnamedService", Facility(3, FacilityPart::Indication), "20 00 01 07",
                 "function 0x0020, <07>"},
        ReadCase{"Handset", Facility(0, FacilityPart::Indication), "01", ""},
        ReadCase{"ChargeUnits", Element(0x4000), "0c 00 00 00", "12 charge units"},
        ReadCase{"ChargeOfOtherLength", Element(0x4001), "0c 00", "<0c 00>"},
        ReadCase{"DisplayElement", Element(0x28), "'hello'", "\"hello\""},
        ReadCase{"CauseElement", Element(0x08), "80 91", "cause 17: User busy (location: user)"},
        ReadCase{"ElementNotRead", Element(0x18), "89", ""}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.title); });

TEST(InfoNumbers, NameWhatTheyStandFor) {
  EXPECT_EQ(InfoNumberText(0x8001), "Q.931 message ALERTING");
  EXPECT_EQ(InfoNumberText(0x8003), "Q.931 message PROGRESS");
  EXPECT_EQ(InfoNumberText(0x8045), "Q.931 message DISCONNECT");
  EXPECT_EQ(InfoNumberText(0x28), "element Display");
  EXPECT_EQ(InfoNumberText(0x1E), "element Progress indicator");
  EXPECT_EQ(InfoNumberText(0x4000), "charge information in charge units");
  EXPECT_EQ(InfoNumberText(0x8004), "") << "no such message type";
  EXPECT_EQ(InfoNumberText(0x0528), "") << "another codeset is not read";
  EXPECT_EQ(InfoNumberText(0x4002), "");
}

// The readouts of a block as the module writes it, each at its parameter.
std::vector<std::pair<std::string, std::string>> ReadBlock(std::string_view block,
                                                           std::optional<uint32_t> b3 = {}) {
  const test::Parsed parsed = test::Parse(block);
  EXPECT_EQ(parsed.Records.size(), 1u);
  const MessageRecord& message = parsed.Records.at(0).MessagePart;
  std::vector<std::pair<std::string, std::string>> out;
  for (const Readout& r : ReadOut(message, b3)) {
    out.emplace_back(std::string(message.Params[r.Param].Name), r.Text);
  }
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(Readouts, EachParameterByItsName) {
  EXPECT_EQ(
      ReadBlock("CONNECT_IND                ID=001 #0x0001 LEN=0045     00:00:00:01\n"
                "  Controller/PLCI/NCCI            = 0x101\n"
                "  CIPValue                        = 0x10\n"
                "  CalledPartyNumber               = <81>5550100\n"
                "  CallingPartyNumber              = <00 a3>\n"
                "  CalledPartySubaddress           = default\n"
                "  CallingPartySubaddress          = default\n"
                "  BC                              = <80 90 a3>\n"
                "  LLC                             = default\n"
                "  HLC                             = <91 81>\n"
                "  AdditionalInfo\n"
                "   BChannelinformation            = default\n"
                "   Keypadfacility                 = 12\n"
                "   Useruserdata                   = call me back\n"
                "   Facilitydataarray              = default\n"),
      (Pairs{{"CalledPartyNumber", "5550100 (number of unknown type, ISDN/telephony plan (E.164))"},
             {"CallingPartyNumber",
              "restricted (number of unknown type, unknown plan, presentation restricted, "
              "network provided)"},
             {"BC", "speech, circuit mode 64 kbit/s, layer 1 G.711 A-law"},
             {"HLC", "telephony"},
             {"Keypadfacility", "\"12\""}}));
}

TEST(Readouts, ConfigurationsByTheProtocolBesideThem) {
  const std::string block =
      "CONNECT_RESP               ID=001 #0x0001 LEN=0040     00:00:00:01\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  Reject                          = 0x0\n"
      "  BProtocol\n"
      "   B1protocol                     = 0x4\n"
      "   B2protocol                     = 0x4\n"
      "   B3protocol                     = 0x4\n"
      "   B1configuration                = default\n"
      "   B2configuration                = default\n"
      "   B3configuration                = <00 00 00 00 04>Fax1<00>\n"
      "  ConnectedNumber                 = default\n"
      "  ConnectedSubaddress             = default\n"
      "  LLC                             = default\n"
      "  AdditionalInfo                  = default\n";
  EXPECT_EQ(ReadBlock(block),
            (Pairs{{"B3configuration", "standard resolution, SFF, station ID \"Fax1\""}}));
  const test::Parsed parsed = test::Parse(block);
  const auto chosen = BProtocolsOf(parsed.Records.at(0).MessagePart);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->B3, 4u);
}

TEST(Readouts, NcpiOnlyWithItsConnectionsProtocol) {
  const std::string block =
      "CONNECT_B3_ACTIVE_IND      ID=001 #0x0001 LEN=0025     00:00:00:01\n"
      "  Controller/PLCI/NCCI            = 0x10101\n"
      "  NCPI                            = <80 25 00 00 00 00 00 00 00>\n";
  EXPECT_EQ(ReadBlock(block), Pairs{});
  EXPECT_EQ(ReadBlock(block, 4u),
            (Pairs{{"NCPI", "9600 bit/s, standard resolution, SFF, 0 pages"}}));
}

TEST(Readouts, FacilityByItsSelectorAndInfoByItsNumber) {
  EXPECT_EQ(
      ReadBlock("FACILITY_IND               ID=001 #0x0001 LEN=0016     00:00:00:01\n"
                "  Controller/PLCI/NCCI            = 0x101\n"
                "  FacilitySelector                = 0x1\n"
                "  FacilityIndicationParameter     = 42\n"),
      (Pairs{{"FacilitySelector", "DTMF"}, {"FacilityIndicationParameter", "DTMF digits \"42\""}}));
  EXPECT_EQ(ReadBlock("INFO_IND                   ID=001 #0x0001 LEN=0020     00:00:00:01\n"
                      "  Controller/PLCI/NCCI            = 0x101\n"
                      "  InfoNumber                      = 0x8001\n"
                      "  InfoElement                     = default\n"),
            (Pairs{{"InfoNumber", "Q.931 message ALERTING"}}));
  EXPECT_EQ(ReadBlock("INFO_IND                   ID=001 #0x0001 LEN=0020     00:00:00:01\n"
                      "  Controller/PLCI/NCCI            = 0x101\n"
                      "  InfoNumber                      = 0x28\n"
                      "  InfoElement                     = hello [cut: 5 of 9 bytes]\n"),
            (Pairs{{"InfoNumber", "element Display"}}))
      << "a value cut short is not read";
}

}  // namespace
}  // namespace capi_report
