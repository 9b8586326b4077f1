// The redaction on small protocols: what each kind of value becomes, the stand-ins kept
// throughout a collection, the lines that stay as written, and a protocol read in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/redact/protocol_redaction.h"

namespace {

using redact::ProtocolRedaction;
using redact::RedactProtocol;
using redact::StandIns;

// A parameter's line as the module writes it, at depth 1 or 2 (a member of a nested struct).
std::string P(const std::string& label, const std::string& value, int depth = 1) {
  std::string line(static_cast<std::size_t>(depth) + 1, ' ');
  line += label;
  line.resize(33, ' ');
  return line + " = " + value + "\n";
}

// A nested struct's line: its members follow.
std::string S(const std::string& label) {
  std::string line = "  " + label;
  line.resize(33, ' ');
  return line + "\n";
}

std::string Header(const std::string& name) {
  std::string line = name;
  line.resize(26, ' ');
  return "\n" + line + " ID=001 #0x0001 LEN=0030     00:24:55:82\n";
}

struct Case {
  const char* Name;
  std::string Protocol;
  std::string Redacted;
};

class RedactionTest : public testing::TestWithParam<Case> {};

TEST_P(RedactionTest, ReplacesWhatIdentifiesTheCallersAndNothingElse) {
  StandIns standIns;
  EXPECT_EQ(RedactProtocol(GetParam().Protocol, standIns), GetParam().Redacted);
}

const std::string kCall = "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n";

INSTANTIATE_TEST_SUITE_P(
    Values, RedactionTest,
    testing::Values(
        // Octet 3 of the called number; octets 3 and 3a of the calling and connected number.
        // The same number gets the same stand-in wherever it stands.
        Case{"PartyNumbers",
             Header("CONNECT_IND") + P("CalledPartyNumber", "<81>5550100") +
                 P("CallingPartyNumber", "<01 80>0301234567") +
                 P("CalledPartySubaddress", "default") + Header("CONNECT_ACTIVE_IND") +
                 P("ConnectedNumber", "<01 80>5550100") + P("ConnectedSubaddress", "<80>P1234"),
             Header("CONNECT_IND") + P("CalledPartyNumber", "<81>0000001") +
                 P("CallingPartyNumber", "<01 80>0000000001") +
                 P("CalledPartySubaddress", "default") + Header("CONNECT_ACTIVE_IND") +
                 P("ConnectedNumber", "<01 80>0000001") + P("ConnectedSubaddress", "<80>00001")},
        // A calling number whose octet 3 has the extension bit: no octet 3a follows. Octet 3
        // may be a letter or digit itself ("1": subscriber number, ISDN plan).
        Case{"OctetsByTheirExtensionBit",
             Header("CONNECT_REQ") + P("CallingPartyNumber", "<81>0301234567") +
                 P("ConnectedNumber", "1<80>4711"),
             Header("CONNECT_REQ") + P("CallingPartyNumber", "<81>0000000001") +
                 P("ConnectedNumber", "1<80>0001")},
        Case{"StarAndHashStayWhereTheyStand",
             Header("CONNECT_REQ") + P("CalledPartyNumber", "<81 2a>31<23>0301234567") +
                 S("AdditionalInfo") + P("Keypadfacility", "<2a>21<23>0301<23>", 2) +
                 P("Useruserdata", "call me back", 2),
             Header("CONNECT_REQ") + P("CalledPartyNumber", "<81 2a>00<23>0000000001") +
                 S("AdditionalInfo") + P("Keypadfacility", "<2a>xx<23>xxxx<23>", 2) +
                 P("Useruserdata", "xxxxxxxxxxxx", 2)},
        // DTMF: the digits to send after function, tone and gap; the digits received; the
        // confirmation stays. Another facility has the numbers in it replaced.
        Case{"FacilitiesByTheirSelector",
             Header("FACILITY_REQ") + P("FacilitySelector", "0x1") +
                 P("FacilityRequestParameter", "<03 00 28 00 28 00 05>4711<23 00>") +
                 Header("FACILITY_IND") + P("FacilitySelector", "0x1") +
                 P("FacilityIndicationParameter", "7") + Header("FACILITY_CONF") +
                 P("FacilitySelector", "0x1") + P("FacilityConfirmationParameter", "<02 00 00>") +
                 Header("FACILITY_REQ") + P("FacilitySelector", "0x3") +
                 P("FacilityRequestParameter", "<0d 00 0c 00 00 01 81>0301234567"),
             Header("FACILITY_REQ") + P("FacilitySelector", "0x1") +
                 P("FacilityRequestParameter", "<03 00 28 00 28 00 05>xxxx<23 00>") +
                 Header("FACILITY_IND") + P("FacilitySelector", "0x1") +
                 P("FacilityIndicationParameter", "x") + Header("FACILITY_CONF") +
                 P("FacilitySelector", "0x1") + P("FacilityConfirmationParameter", "<02 00 00>") +
                 Header("FACILITY_REQ") + P("FacilitySelector", "0x3") +
                 P("FacilityRequestParameter", "<0d 00 0c 00 00 01 81>0000000001")},
        // A selector belongs to its own message block only.
        Case{"ASelectorEndsWithItsBlock",
             Header("FACILITY_IND") + P("FacilitySelector", "0x1") + kCall +
                 P("FacilityIndicationParameter", "7"),
             Header("FACILITY_IND") + P("FacilitySelector", "0x1") + kCall +
                 P("FacilityIndicationParameter", "7")},
        Case{"InformationElementsByTheirNumber",
             Header("INFO_IND") + P("InfoNumber", "0x28") + P("InfoElement", "Anna 0301234567") +
                 Header("INFO_IND") + P("InfoNumber", "0x6c") +
                 P("InfoElement", "<21 83>0301234567") + Header("INFO_IND") +
                 P("InfoNumber", "0x74") + P("InfoElement", "<01 03 8f>5550100") +
                 Header("INFO_IND") + P("InfoNumber", "0x4000") + P("InfoElement", "<04>123<00>") +
                 Header("INFO_IND") + P("InfoNumber", "0x8001") + P("InfoElement", "123") +
                 Header("INFO_IND") + P("InfoNumber", "0x29") + P("InfoElement", "<1a 0c 18>123"),
             Header("INFO_IND") + P("InfoNumber", "0x28") + P("InfoElement", "xxxxxxxxxxxxxxx") +
                 Header("INFO_IND") + P("InfoNumber", "0x6c") +
                 P("InfoElement", "<21 83>0000000001") + Header("INFO_IND") +
                 P("InfoNumber", "0x74") + P("InfoElement", "<01 03 8f>0000001") +
                 Header("INFO_IND") + P("InfoNumber", "0x4000") + P("InfoElement", "<04>123<00>") +
                 Header("INFO_IND") + P("InfoNumber", "0x8001") + P("InfoElement", "123") +
                 Header("INFO_IND") + P("InfoNumber", "0x29") + P("InfoElement", "<1a 0c 18>001")},
        // The remote fax's station ID in the NCPI; the digits of a run may have blanks, "+",
        // "-" and brackets between them; two digits alone stay.
        Case{"NumbersInsideStructsOfTheirOwnLayout",
             Header("CONNECT_B3_ACTIVE_IND") +
                 P("NCPI", "<80 25 01 00 00 00 01 00 0e 2b>49 <28>30<29> 123<2d>45 p 12"),
             Header("CONNECT_B3_ACTIVE_IND") +
                 P("NCPI", "<80 25 01 00 00 00 01 00 0e 2b>00 <28>00<29> 000<2d>01 p 12")},
        // The decoder's notes stay as written.
        Case{"NotesAndEmptyValues",
             Header("DATA_B3_IND") + P("Data", "Hello<0d 0a> [cut: 7 of 31 bytes]") +
                 Header("DATA_B3_IND") + P("Data", "[unreadable: 24 bytes at 0x0]") +
                 P("Data64", "[missing: message ends at byte 26]") + Header("DATA_B3_REQ") +
                 P("Data", "0x685f01a0") + P("Data64", "") + Header("CONNECT_IND") +
                 P("CalledPartyNumber", "<81>555 [cut: 4 of 8 bytes]"),
             Header("DATA_B3_IND") + P("Data", "xxxxxxx [cut: 7 of 31 bytes]") +
                 Header("DATA_B3_IND") + P("Data", "[unreadable: 24 bytes at 0x0]") +
                 P("Data64", "[missing: message ends at byte 26]") + Header("DATA_B3_REQ") +
                 P("Data", "0x685f01a0") + P("Data64", "") + Header("CONNECT_IND") +
                 P("CalledPartyNumber", "<81>001 [cut: 4 of 8 bytes]")},
        // Records and lines without user content, and a value the module would not write.
        Case{"EverythingElseAsWritten",
             "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"12345678\"\n\n[3 records lost]\n" + kCall +
                 Header("UNKNOWN_0x14_0x81") + P("Bytes", "<07 00 02>ab") +
                 P("CalledPartyNumber", "<81>12<3") + "  a line of no block 0301234567\n",
             "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"12345678\"\n\n[3 records lost]\n" + kCall +
                 Header("UNKNOWN_0x14_0x81") + P("Bytes", "<07 00 02>ab") +
                 P("CalledPartyNumber", "<xx>xx<x") + "  a line of no block 0301234567\n"}),
    [](const testing::TestParamInfo<Case>& tested) { return std::string(tested.param.Name); });

// One collection: the numbers of both modules' protocols keep their stand-ins from one file
// to the next; different numbers of one length get different ones.
TEST(StandInTest, TheSameNumberKeepsItsStandInAcrossTheProtocolsOfACollection) {
  StandIns standIns;
  const std::string first =
      RedactProtocol(Header("CONNECT_IND") + P("CalledPartyNumber", "<81>5550100") +
                         P("CallingPartyNumber", "<01 80>5550199"),
                     standIns);
  const std::string second =
      RedactProtocol(Header("CONNECT_REQ") + P("CalledPartyNumber", "<81>5550199"), standIns);
  EXPECT_NE(first.find("<81>0000001"), std::string::npos) << first;
  EXPECT_NE(first.find("<01 80>0000002"), std::string::npos) << first;
  EXPECT_NE(second.find("<81>0000002"), std::string::npos) << second;
}

// CR LF as the module writes it, a protocol read in pieces of any size, and a last line
// without its line end.
TEST(StreamTest, PiecesOfAnySizeGiveTheWholeRedaction) {
  std::string protocol = Header("CONNECT_IND") + P("CalledPartyNumber", "<81>5550100") +
                         P("CallingPartyNumber", "<01 80>0301234567") + kCall;
  std::string crlf;
  for (char c : protocol) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf += "  Useruserdata = no line end";
  StandIns whole;
  const std::string expected = RedactProtocol(crlf, whole);
  EXPECT_NE(expected.find("= <81>0000001\r\n"), std::string::npos) << expected;
  EXPECT_TRUE(expected.ends_with("= xxxxxxxxxxx")) << expected;
  for (std::size_t size = 1; size <= crlf.size(); ++size) {
    StandIns standIns;
    ProtocolRedaction redaction(standIns);
    std::string out;
    for (std::size_t at = 0; at < crlf.size(); at += size) {
      redaction.Add(std::string_view(crlf).substr(at, size), out);
    }
    redaction.Finish(out);
    ASSERT_EQ(out, expected) << "pieces of " << size;
  }
}

// A line longer than the module writes is masked as it comes, without being held whole.
TEST(StreamTest, AnOverlongLineIsMasked) {
  StandIns standIns;
  ProtocolRedaction redaction(standIns);
  std::string out;
  const std::string piece = "0301234567 <ab>;";
  for (std::size_t n = 0; n <= ProtocolRedaction::kLongestLine / piece.size(); ++n) {
    redaction.Add(piece, out);
  }
  redaction.Add("\n" + P("CalledPartyNumber", "<81>5550100"), out);
  redaction.Finish(out);
  const std::string overlong = out.substr(0, out.find('\n'));
  EXPECT_GT(overlong.size(), ProtocolRedaction::kLongestLine);
  EXPECT_EQ(overlong.find_first_not_of("x <>;"), std::string::npos);
  EXPECT_TRUE(out.ends_with("= <81>0000001\n")) << out.substr(out.size() - 80);
}

}  // namespace
