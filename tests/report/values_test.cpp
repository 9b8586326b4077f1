// The Info, Reason, CIP and B protocol tables.
#include <gtest/gtest.h>

#include <string>

#include "tools/capi-report/model/capi_values.h"

namespace capi_report {
namespace {

struct Named {
  uint32_t value;
  const char* text;
};

class InfoTable : public testing::TestWithParam<Named> {};

TEST_P(InfoTable, NamesTheValue) {
  EXPECT_EQ(InfoText(GetParam().value), GetParam().text);
}

// The first and last value of every class, and the causes under 0x34xx with and
// without the extension bit that the network sets.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, InfoTable,
    testing::Values(
        Named{0x0000, "Request accepted"},
        Named{0x0003, "Alert already sent by another application"},
        Named{0x1001, "Too many applications"},
        Named{0x100B, "Controller supports external equipment only"},
        Named{0x1101, "Illegal application number"},
        Named{0x1103, "Message not accepted because of a queue full condition"},
        Named{0x1104, "Queue is empty"},
        Named{0x110B, "Controller supports external equipment only"},
        Named{0x2001, "Message not supported in the current state"},
        Named{0x2007, "Illegal message parameter coding"},
        Named{0x3001, "B1 protocol not supported"},
        Named{0x300D, "Reset procedure not supported by the current protocol"},
        Named{0x3301, "Protocol error layer 1 (broken line or B channel removed by signalling)"},
        Named{0x3304, "Another application got that call"},
        Named{0x3311, "Connecting not successful (remote station is no fax G3 machine)"},
        Named{0x3319, "Illegal parameter coding (e.g. SFF coding error)"},
        Named{0x3490, "ISDN cause 16: Normal call clearing"},
        Named{0x3410, "ISDN cause 16: Normal call clearing"},
        Named{0x3491, "ISDN cause 17: User busy"}, Named{0x3495, "ISDN cause 21: Call rejected"},
        Named{0x34A2, "ISDN cause 34: No circuit/channel available"},
        Named{0x34FF, "ISDN cause 127: Interworking, unspecified"},
        Named{0x3481, "ISDN cause 1: Unallocated (unassigned) number"},
        Named{0x3480, "ISDN cause 0"},  // no such cause: the number alone
        Named{0x300E, "Supplementary service not supported"},
        Named{0x300F, "Request not allowed in this state"},
        Named{0x3010, "Facility specific function not supported"},
        Named{0x3500, "Normal end of connection"}, Named{0x3510, "Handshake error"},
        // Values that their class leaves undefined, and values of no class.
        Named{0x0004, "undefined value of class 0x00xx: informative, the request was processed"},
        Named{0x100C, "undefined value of class 0x10xx: an error concerning CAPI_REGISTER"},
        Named{0x2000, "undefined value of class 0x20xx: an error concerning resources or coding"},
        Named{0x3011,
              "undefined value of class 0x30xx: an error concerning the requested services"},
        Named{0x331A, "undefined value of class 0x33xx: an error of the protocol layers"},
        Named{0x3511, "undefined value of class 0x35xx: an error of the modem protocols"},
        Named{0x3600, ""}, Named{0x4000, ""}, Named{0xFFFF, ""}, Named{0x13490, ""}));

TEST(ReasonTable, ZeroIsAClearingWithoutCause) {
  EXPECT_EQ(ReasonText(0), "Normal clearing, no cause available");
  EXPECT_EQ(ReasonText(0x3490), "ISDN cause 16: Normal call clearing");
  EXPECT_EQ(ReasonText(0x3302), "Protocol error layer 2");
  EXPECT_EQ(ReasonText(0x3314), "Disconnected during transfer (remote abort)");
  EXPECT_EQ(ReasonText(0x2001), "Message not supported in the current state");
}

TEST(ReasonTable, NormalClearings) {
  for (uint32_t reason : {0x0000u, 0x3490u, 0x349Fu}) EXPECT_TRUE(NormalClearing(reason)) << reason;
  for (uint32_t reason : {0x3491u, 0x34A2u, 0x3301u, 0x3304u, 0x3410u, 0x1104u}) {
    EXPECT_FALSE(NormalClearing(reason)) << reason;
  }
  for (uint32_t reason : {0x0000u, 0x3500u, 0x3509u}) EXPECT_TRUE(NormalClearingB3(reason));
  for (uint32_t reason : {0x3301u, 0x3311u, 0x3490u}) EXPECT_FALSE(NormalClearingB3(reason));
}

TEST(ProtocolTables, NamesAndGaps) {
  EXPECT_EQ(CipText(0), "No predefined profile");
  EXPECT_EQ(CipText(1), "Speech");
  EXPECT_EQ(CipText(2), "Unrestricted digital information");
  EXPECT_EQ(CipText(16), "Telephony");
  EXPECT_EQ(CipText(28), "Video telephony, second connection");
  EXPECT_EQ(CipText(10), "");
  EXPECT_EQ(CipText(29), "");
  EXPECT_EQ(B1ProtocolText(0), "64 kbit/s with HDLC framing");
  EXPECT_EQ(B1ProtocolText(9), "Modem synchronous operation with HDLC framing");
  EXPECT_EQ(B1ProtocolText(10), "");
  EXPECT_EQ(B2ProtocolText(0), "ISO 7776 (X.75 SLP)");
  EXPECT_EQ(B2ProtocolText(1), "Transparent");
  EXPECT_EQ(B2ProtocolText(12), "LAPD according to Q.921 with free SAPI selection");
  EXPECT_EQ(B2ProtocolText(13), "");
  EXPECT_EQ(B3ProtocolText(0), "Transparent");
  EXPECT_EQ(B3ProtocolText(5), "T.30 for fax group 3 with extensions");
  EXPECT_EQ(B3ProtocolText(6), "");
  EXPECT_EQ(B3ProtocolText(7), "Modem");
}

TEST(Explain, ChoosesTheTableByParameter) {
  EXPECT_EQ(Explain("Info", 0), "Request accepted");
  EXPECT_EQ(Explain("Reason", 0), "Normal clearing, no cause available");
  EXPECT_EQ(Explain("Reason_B3", 0), "Normal clearing, no cause available");
  EXPECT_EQ(Explain("CIPValue", 1), "Speech");
  EXPECT_EQ(Explain("B1protocol", 1),
            "64 kbit/s bit-transparent operation with byte framing from the network");
  EXPECT_EQ(Explain("B2protocol", 1), "Transparent");
  EXPECT_EQ(Explain("B3protocol", 4), "T.30 for fax group 3");
  EXPECT_EQ(Explain("DataHandle", 1), "");
  EXPECT_TRUE(Explained("Reason_B3"));
  EXPECT_FALSE(Explained("info"));
}

}  // namespace
}  // namespace capi_report
