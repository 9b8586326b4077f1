#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/message_trace.h"
#include "protocol/protocol_writer.h"
#include "testing/support/whole_file.h"
#include "tests/decoder/trace_capture.h"

namespace {

// The header line as the printf format of the block defines it.
std::string Header(const char* name, int applId, int number, int length, uint32_t ticks) {
  const uint32_t s = ticks / 1000;
  const uint32_t m = s / 60;
  char line[128];
  std::snprintf(line, sizeof line, "\n%-26s ID=%03d #0x%04x LEN=%04d     %02ld:%02ld:%02ld:%02ld\n",
                name, applId, number, length, long(m / 60), long(m % 60), long(s % 60),
                long(ticks % 1000 / 10));
  return line;
}

// A message with ApplID 1, MessageNumber 1 and the Length of its bytes.
std::vector<uint8_t> Message(uint8_t command, uint8_t subcommand, const std::string& parameters) {
  std::vector<uint8_t> message = {0, 0, 1, 0, command, subcommand, 1, 0};
  for (uint8_t b : Hex(parameters)) message.push_back(b);
  message[0] = static_cast<uint8_t>(message.size());
  message[1] = static_cast<uint8_t>(message.size() >> 8);
  return message;
}

const char kConnectReq[] =
    "2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80 31 32 33 34 06 00 81 35"
    "36 37 38 00 00 09 00 00 01 00 00 00 00 00 00 00 00 00 00";

TEST(TraceMessage, WorkedConnectReq) {
  EXPECT_EQ(TraceBlock(Hex(kConnectReq)),
            "\n"
            "CONNECT_REQ                ID=001 #0x0001 LEN=0043     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x1\n"
            "  CIPValue                        = 0x2\n"
            "  CalledPartyNumber               = <80>1234\n"
            "  CallingPartyNumber              = <00 81>5678\n"
            "  CalledPartySubaddress           = default\n"
            "  CallingPartySubaddress          = default\n"
            "  BProtocol                      \n"
            "   B1protocol                     = 0x0\n"
            "   B2protocol                     = 0x1\n"
            "   B3protocol                     = 0x0\n"
            "   B1configuration                = default\n"
            "   B2configuration                = default\n"
            "   B3configuration                = default\n"
            "  BC                              = default\n"
            "  LLC                             = default\n"
            "  HLC                             = default\n"
            "  AdditionalInfo                  = default\n");
}

// Through a writer into the protocol file: one record, every LF stored as CR LF.
TEST(TraceMessage, FileGetsCrLf) {
  const std::string path = ::testing::TempDir() + "capi_decoder_crlf.prt";
  std::remove(path.c_str());
  const std::vector<uint8_t> message = Hex("0c 00 01 00 03 83 02 00 01 01 00 00");
  {
    auto writer =
        std::make_unique<protocol::ProtocolWriter>(path.c_str(), protocol::WriterSettings{});
    writer->OpenProtocol();
    decoder::TraceMessage(*writer, message.data(), 12, kTicks, 1,
                          decoder::DataSource{nullptr, nullptr, nullptr});
  }
  const std::string text = support::ReadWholeFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(text,
            "\r\nCONNECT_ACTIVE_RESP        ID=001 #0x0002 LEN=0012     01:02:03:45\r\n"
            "  Controller/PLCI/NCCI            = 0x101\r\n");
}

const char kDataB3Ind[] = "16 00 01 00 86 82 0a 00 01 01 01 00 30 2a 41 00 09 00 03 00 00 00";
const char kDataB3IndTraced[] =
    "\n"
    "DATA_B3_IND                ID=001 #0x000a LEN=0022     01:02:03:45\n"
    "  Controller/PLCI/NCCI            = 0x10101\n"
    "%s"
    "  DataLength                      = 0x9\n"
    "  DataHandle                      = 0x3\n"
    "  Flags                           = 0x0\n";

std::string DataB3Ind(const char* dataLine) {
  char text[512];
  std::snprintf(text, sizeof text, kDataB3IndTraced, dataLine);
  return text;
}

TEST(TraceMessage, WorkedDataB3Ind) {
  const std::vector<uint8_t> hello = Hex("48 65 6c 6c 6f 20 31 0d 0a");
  EXPECT_EQ(TraceBlock(Hex(kDataB3Ind), 0, kTicks, &hello), "");
  EXPECT_EQ(TraceBlock(Hex(kDataB3Ind), 1, kTicks, &hello),
            DataB3Ind("  Data                            = 0x412a30\n"));
  EXPECT_EQ(TraceBlock(Hex(kDataB3Ind), 2, kTicks, &hello),
            DataB3Ind("  Data                            = Hello 1<0d 0a>\n"));
}

TEST(TraceMessage, DataLengthZeroDumpsNothing) {
  std::vector<uint8_t> message = Hex(kDataB3Ind);
  message[16] = 0;
  const std::string text = TraceBlock(message, 2);
  EXPECT_NE(text.find("  Data                            = \n"
                      "  DataLength                      = 0x0\n"),
            std::string::npos)
      << text;
}

TEST(TraceMessage, TraceDataZeroLeavesOutEveryDataB3) {
  for (uint8_t sub : {0x80, 0x81, 0x82, 0x83, 0x00, 0x84}) {
    EXPECT_EQ(TraceBlock(Message(0x86, sub, "01 00 00 00 03 00 00 00"), 0), "") << int(sub);
  }
  EXPECT_NE(TraceBlock(Message(0x86, 0x81, "01 00 00 00 03 00 00 00"), 1), "");
  EXPECT_NE(TraceBlock(Message(0x82, 0x82, "01 00 00 00 00"), 0), "");
}

struct LayoutCase {
  uint8_t Command;
  uint8_t Subcommand;
  const char* Name;
  const char* Parameters;
  const char* Body;
};

class EveryLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EveryLayout, Block) {
  const LayoutCase& c = GetParam();
  const std::vector<uint8_t> message = Message(c.Command, c.Subcommand, c.Parameters);
  EXPECT_EQ(TraceBlock(message), Header(c.Name, 1, 1, int(message.size()), kTicks) + c.Body);
}

// One message of each of the 23 layouts, every struct in it filled.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, EveryLayout,
    ::testing::ValuesIn(std::vector<LayoutCase>{
        {0x01, 0x80, "ALERT_REQ", "01 01 00 00 0b 02 00 01 01 2a 03 61 62 63 01 07",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  AdditionalInfo                 \n"
         "   BChannelinformation            = <00 01>\n"
         "   Keypadfacility                 = <2a>\n"
         "   Useruserdata                   = abc\n"
         "   Facilitydataarray              = <07>\n"},
        {0x02, 0x80, "CONNECT_REQ",
         "01 00 00 00 10 00 05 80 31 32 33 34 06 00 81 35 36 37 38 02 80 50 03 80 51 52 10 01 00 "
         "02 00 03 00 02 40 1f 01 41 04 00 00 ff 7f 03 80 90 a3 02 88 90 02 91 81 0a 01 05 02 2a "
         "23 02 68 69 01 00",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  CIPValue                        = 0x10\n"
         "  CalledPartyNumber               = <80>1234\n"
         "  CallingPartyNumber              = <00 81>5678\n"
         "  CalledPartySubaddress           = <80>P\n"
         "  CallingPartySubaddress          = <80>QR\n"
         "  BProtocol                      \n"
         "   B1protocol                     = 0x1\n"
         "   B2protocol                     = 0x2\n"
         "   B3protocol                     = 0x3\n"
         "   B1configuration                = <40 1f>\n"
         "   B2configuration                = A\n"
         "   B3configuration                = <00 00 ff 7f>\n"
         "  BC                              = <80 90 a3>\n"
         "  LLC                             = <88 90>\n"
         "  HLC                             = <91 81>\n"
         "  AdditionalInfo                 \n"
         "   BChannelinformation            = <05>\n"
         "   Keypadfacility                 = <2a 23>\n"
         "   Useruserdata                   = hi\n"
         "   Facilitydataarray              = <00>\n"},
        {0x05, 0x80, "LISTEN_REQ",
         "01 00 00 00 ff 01 00 00 ff 03 ff 1f 00 00 00 00 04 00 80 34 35 02 80 31",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  InfoMask                        = 0x1ff\n"
         "  CIPmask                         = 0x1fff03ff\n"
         "  CIPmask2                        = 0x0\n"
         "  CallingPartyNumber              = <00 80>45\n"
         "  CallingPartySubaddress          = <80>1\n"},
        {0x08, 0x80, "INFO_REQ",
         "01 01 00 00 03 80 39 39 ff 0b 00 01 81 01 31 02 6f 6b 03 01 02 03",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  CalledPartyNumber               = <80>99\n"
         "  AdditionalInfo                 \n"
         "   BChannelinformation            = <81>\n"
         "   Keypadfacility                 = 1\n"
         "   Useruserdata                   = ok\n"
         "   Facilitydataarray              = <01 02 03>\n"},
        {0x80, 0x80, "FACILITY_REQ", "01 00 00 00 03 00 05 01 00 02 32 33",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  FacilitySelector                = 0x3\n"
         "  FacilityRequestParameter        = <01 00 02>23\n"},
        {0x41, 0x80, "SELECT_B_PROTOCOL_REQ",
         "01 01 00 00 ff 0d 00 00 00 01 00 00 00 02 4b 4c 01 4d 01 3f",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  BProtocol                      \n"
         "   B1protocol                     = 0x0\n"
         "   B2protocol                     = 0x1\n"
         "   B3protocol                     = 0x0\n"
         "   B1configuration                = KL\n"
         "   B2configuration                = M\n"
         "   B3configuration                = <3f>\n"},
        {0x82, 0x80, "CONNECT_B3_REQ", "01 01 00 00 04 01 02 03 04",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  NCPI                            = <01 02 03 04>\n"},
        {0x86, 0x80, "DATA_B3_REQ", "01 01 01 00 30 2a 41 00 09 00 03 00 04 00",
         "  Controller/PLCI/NCCI            = 0x10101\n"
         "  Data                            = 0x412a30\n"
         "  DataLength                      = 0x9\n"
         "  DataHandle                      = 0x3\n"
         "  Flags                           = 0x4\n"},
        {0x01, 0x81, "ALERT_CONF", "01 01 00 00 03 30",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  Info                            = 0x3003\n"},
        {0xFF, 0x80, "MANUFACTURER_REQ",
         "01 00 00 00 4d 41 4e 55 01 00 00 00 02 00 00 00 03 01 41 02",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  ManuID                          = 0x554e414d\n"
         "  Class                           = 0x1\n"
         "  Function                        = 0x2\n"
         "  ManuData                        = <01>A<02>\n"},
        {0x80, 0x81, "FACILITY_CONF", "01 00 00 00 00 00 01 00 02 00 00",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  Info                            = 0x0\n"
         "  FacilitySelector                = 0x1\n"
         "  FacilityConfirmationParameter   = <00 00>\n"},
        {0x86, 0x81, "DATA_B3_CONF", "01 01 01 00 07 00 00 00",
         "  Controller/PLCI/NCCI            = 0x10101\n"
         "  DataHandle                      = 0x7\n"
         "  Info                            = 0x0\n"},
        {0x02, 0x82, "CONNECT_IND",
         "01 01 00 00 01 00 02 81 37 03 01 80 38 01 a0 01 a1 02 88 90 01 41 02 91 84 09 01 83 01 "
         "23 01 5a 02 00 01",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  CIPValue                        = 0x1\n"
         "  CalledPartyNumber               = <81>7\n"
         "  CallingPartyNumber              = <01 80>8\n"
         "  CalledPartySubaddress           = <a0>\n"
         "  CallingPartySubaddress          = <a1>\n"
         "  BC                              = <88 90>\n"
         "  LLC                             = A\n"
         "  HLC                             = <91 84>\n"
         "  AdditionalInfo                 \n"
         "   BChannelinformation            = <83>\n"
         "   Keypadfacility                 = <23>\n"
         "   Useruserdata                   = Z\n"
         "   Facilitydataarray              = <00 01>\n"},
        {0x03, 0x82, "CONNECT_ACTIVE_IND", "01 02 00 00 04 01 80 31 32 01 a0 02 88 90",
         "  Controller/PLCI/NCCI            = 0x201\n"
         "  ConnectedNumber                 = <01 80>12\n"
         "  ConnectedSubaddress             = <a0>\n"
         "  LLC                             = <88 90>\n"},
        {0x04, 0x82, "DISCONNECT_IND", "01 01 00 00 90 34",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  Reason                          = 0x3490\n"},
        {0x08, 0x82, "INFO_IND", "01 01 00 00 01 80 03 41 42 43",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  InfoNumber                      = 0x8001\n"
         "  InfoElement                     = ABC\n"},
        {0x80, 0x82, "FACILITY_IND", "01 00 00 00 01 00 03 31 0a 32",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  FacilitySelector                = 0x1\n"
         "  FacilityIndicationParameter     = 1<0a>2\n"},
        {0x84, 0x82, "DISCONNECT_B3_IND", "01 01 01 00 01 33 01 ff",
         "  Controller/PLCI/NCCI            = 0x10101\n"
         "  Reason_B3                       = 0x3301\n"
         "  NCPI                            = <ff>\n"},
        {0x02, 0x83, "CONNECT_RESP",
         "01 01 00 00 00 00 0c 00 00 01 00 00 00 01 41 01 42 01 43 03 01 80 39 02 80 32 01 01 0b "
         "01 01 02 31 32 03 48 69 21 01 02",
         "  Controller/PLCI/NCCI            = 0x101\n"
         "  Reject                          = 0x0\n"
         "  BProtocol                      \n"
         "   B1protocol                     = 0x0\n"
         "   B2protocol                     = 0x1\n"
         "   B3protocol                     = 0x0\n"
         "   B1configuration                = A\n"
         "   B2configuration                = B\n"
         "   B3configuration                = C\n"
         "  ConnectedNumber                 = <01 80>9\n"
         "  ConnectedSubaddress             = <80>2\n"
         "  LLC                             = <01>\n"
         "  AdditionalInfo                 \n"
         "   BChannelinformation            = <01>\n"
         "   Keypadfacility                 = 12\n"
         "   Useruserdata                   = Hi<21>\n"
         "   Facilitydataarray              = <02>\n"},
        {0x03, 0x83, "CONNECT_ACTIVE_RESP", "01 01 00 00",
         "  Controller/PLCI/NCCI            = 0x101\n"},
        {0x80, 0x83, "FACILITY_RESP", "01 00 00 00 01 00 05 01 02 03 04 05",
         "  Controller/PLCI/NCCI            = 0x1\n"
         "  FacilitySelector                = 0x1\n"},
        {0x82, 0x83, "CONNECT_B3_RESP", "01 01 01 00 00 00 02 05 06",
         "  Controller/PLCI/NCCI            = 0x10101\n"
         "  Reject                          = 0x0\n"
         "  NCPI                            = <05 06>\n"},
        {0x86, 0x83, "DATA_B3_RESP", "01 01 01 00 03 00",
         "  Controller/PLCI/NCCI            = 0x10101\n"
         "  DataHandle                      = 0x3\n"},
    }));

TEST(TraceMessage, NestedAndOpaqueForms) {
  // BProtocol given as 0xFF with a length of 0 is not empty: its members follow.
  EXPECT_EQ(
      TraceBlock(Message(0x41, 0x80, "01 00 00 00 ff 00 00 01 00 02 00 03 00 00 00 ff 00 00")),
      Header("SELECT_B_PROTOCOL_REQ", 1, 1, 26, kTicks) +
          "  Controller/PLCI/NCCI            = 0x1\n"
          "  BProtocol                      \n"
          "   B1protocol                     = 0x1\n"
          "   B2protocol                     = 0x2\n"
          "   B3protocol                     = 0x3\n"
          "   B1configuration                = default\n"
          "   B2configuration                = default\n"
          "   B3configuration                = \n");
  // An empty nested struct: one line, the members are skipped, the next parameter follows.
  EXPECT_EQ(TraceBlock(Message(0x02, 0x83, "01 00 00 00 02 00 00 01 39 00 00 00")),
            Header("CONNECT_RESP", 1, 1, 20, kTicks) +
                "  Controller/PLCI/NCCI            = 0x1\n"
                "  Reject                          = 0x2\n"
                "  BProtocol                       = default\n"
                "  ConnectedNumber                 = 9\n"
                "  ConnectedSubaddress             = default\n"
                "  LLC                             = default\n"
                "  AdditionalInfo                  = default\n");
}

TEST(TraceMessage, NameOf26Characters) {
  EXPECT_EQ(TraceBlock(Message(0x88, 0x83, "01 01 01 00")),
            "\nCONNECT_B3_T90_ACTIVE_RESP ID=001 #0x0001 LEN=0012     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x10101\n");
}

TEST(TraceMessage, HeaderAgainstPrintf) {
  struct HeaderCase {
    uint16_t ApplId, Number, Length;
    uint32_t Ticks;
  };
  const HeaderCase cases[] = {
      {0, 0, 12, 0},           {1, 0xabcd, 12, 360000000},       {999, 0xffff, 12, 359999999},
      {1000, 0x10, 12, 9},     {65535, 0x1, 65535, 4294967295u}, {42, 0x0100, 9999, 61010},
      {7, 0x7, 10000, 3599990}};
  for (const HeaderCase& c : cases) {
    std::vector<uint8_t> message = Message(0x04, 0x83, "01 00 00 00");
    message[0] = uint8_t(c.Length);
    message[1] = uint8_t(c.Length >> 8);
    message[2] = uint8_t(c.ApplId);
    message[3] = uint8_t(c.ApplId >> 8);
    message[6] = uint8_t(c.Number);
    message[7] = uint8_t(c.Number >> 8);
    EXPECT_EQ(TraceBlock(message, 1, c.Ticks),
              Header("DISCONNECT_RESP", c.ApplId, c.Number, c.Length, c.Ticks) +
                  "  Controller/PLCI/NCCI            = 0x1\n");
  }
  EXPECT_NE(TraceBlock(Message(0x04, 0x83, "01 00 00 00"), 1, 360000000).find(" 100:00:00:00\n"),
            std::string::npos);
  EXPECT_NE(TraceBlock(Message(0x04, 0x83, "01 00 00 00"), 1, 4294967295u).find(" 1193:02:47:29\n"),
            std::string::npos);
}

TEST(TraceMessage, ValuesAgainstPrintf) {
  for (uint32_t value : {0u, 1u, 9u, 10u, 15u, 16u, 255u, 4096u, 0xffffu, 0x10000u, 0x10101u,
                         0x7fffffffu, 0x80000000u, 0xffffffffu}) {
    std::vector<uint8_t> message = Message(0x86, 0x81, "00 00 00 00 00 00 00 00");
    for (int i = 0; i < 4; ++i) message[8 + i] = uint8_t(value >> (8 * i));
    message[12] = uint8_t(value);
    message[13] = uint8_t(value >> 8);
    char expected[256];
    std::snprintf(expected, sizeof expected, "  %-*s = 0x%lx\n  %-*s = 0x%x\n  %-*s = 0x%x\n", 31,
                  "Controller/PLCI/NCCI", static_cast<unsigned long>(value), 31, "DataHandle",
                  value & 0xffff, 31, "Info", 0u);
    EXPECT_EQ(TraceBlock(message), Header("DATA_B3_CONF", 1, 1, 16, kTicks) + expected) << value;
  }
}

// A block far longer than the protocol buffer still reaches the file whole.
TEST(TraceMessage, BlockLongerThanTheBuffer) {
  const std::vector<uint8_t> data(6000, 0x01);
  std::vector<uint8_t> message = Hex(kDataB3Ind);
  message[16] = uint8_t(data.size());
  message[17] = uint8_t(data.size() >> 8);
  std::string dump = "<01";
  for (std::size_t i = 1; i < data.size(); ++i) dump += " 01";
  dump += ">";
  EXPECT_EQ(TraceBlock(message, 2, kTicks, &data),
            "\n"
            "DATA_B3_IND                ID=001 #0x000a LEN=0022     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x10101\n"
            "  Data                            = " +
                dump +
                "\n"
                "  DataLength                      = 0x1770\n"
                "  DataHandle                      = 0x3\n"
                "  Flags                           = 0x0\n");
}

}  // namespace
