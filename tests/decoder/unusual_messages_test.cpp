// Messages the catalogue does not carry, reads bounded by the message's end, and
// data blocks that cannot be read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/value_renderings.h"
#include "tests/decoder/trace_capture.h"

namespace {

struct BlockCase {
  const char* Message;
  const char* Block;  // after the leading empty line and the header's name
};

std::string Traced(const BlockCase& c, int32_t traceData = 1) {
  const std::string text = TraceBlock(Hex(c.Message), traceData);
  return text.size() > 1 ? text.substr(1) : text;
}

class UnknownMessage : public ::testing::TestWithParam<BlockCase> {};

TEST_P(UnknownMessage, HeaderAndBytes) {
  EXPECT_EQ(Traced(GetParam()), GetParam().Block);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, UnknownMessage,
    ::testing::Values(
        // An empty slot.
        BlockCase{"0e 00 02 00 01 82 05 00 01 00 00 00 41 0d",
                  "UNKNOWN_0x01_0x82          ID=002 #0x0005 LEN=0014     01:02:03:45\n"
                  "  Bytes                           = <01 00 00 00>A<0d>\n"},
        // Beyond both tables, and the highest slot.
        BlockCase{"09 00 01 00 50 80 01 00 ff",
                  "UNKNOWN_0x50_0x80          ID=001 #0x0001 LEN=0009     01:02:03:45\n"
                  "  Bytes                           = <ff>\n"},
        BlockCase{"08 00 01 00 7f 83 01 00",
                  "UNKNOWN_0x7f_0x83          ID=001 #0x0001 LEN=0008     01:02:03:45\n"
                  "  Bytes                           = \n"},
        // Pairs that land on a filled slot without being its message.
        BlockCase{"0c 00 01 00 14 81 01 00 01 00 00 00",
                  "UNKNOWN_0x14_0x81          ID=001 #0x0001 LEN=0012     01:02:03:45\n"
                  "  Bytes                           = <01 00 00 00>\n"},
        BlockCase{"0c 00 01 00 02 02 01 00 31 32 33 34",
                  "UNKNOWN_0x02_0x02          ID=001 #0x0001 LEN=0012     01:02:03:45\n"
                  "  Bytes                           = 1234\n"},
        BlockCase{"0c 00 01 00 8f 80 01 00 01 00 00 00",
                  "UNKNOWN_0x8f_0x80          ID=001 #0x0001 LEN=0012     01:02:03:45\n"
                  "  Bytes                           = <01 00 00 00>\n"},
        // Only the bytes up to the Length are shown; a Length below 8 shows none.
        BlockCase{"0a 00 01 00 4e 80 01 00 41 42 43 44",
                  "UNKNOWN_0x4e_0x80          ID=001 #0x0001 LEN=0010     01:02:03:45\n"
                  "  Bytes                           = AB\n"},
        BlockCase{"04 00 01 00 06 81 01 00 41 42",
                  "UNKNOWN_0x06_0x81          ID=001 #0x0001 LEN=0004     01:02:03:45\n"
                  "  Bytes                           = \n"}));

TEST(UnknownMessage, DataB3GateComesFirst) {
  const std::vector<uint8_t> message = Hex("0c 00 01 00 86 84 01 00 01 00 00 00");
  EXPECT_EQ(TraceBlock(message, 0), "");
  EXPECT_EQ(TraceBlock(message, 1).substr(0, 19), "\nUNKNOWN_0x86_0x84 ");
}

class ShortMessage : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ShortMessage, StopsAtTheEnd) {
  EXPECT_EQ(Traced(GetParam(), 2), GetParam().Block);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ShortMessage,
    ::testing::Values(
        // A Length below 8: the first parameter is already missing.
        BlockCase{"04 00 01 00 03 83 01 00 01 01 00 00",
                  "CONNECT_ACTIVE_RESP        ID=001 #0x0001 LEN=0004     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = [missing: message ends at byte 4]\n"},
        // A value cut in the middle; nothing after it is printed.
        BlockCase{"0d 00 01 00 82 83 01 00 01 01 01 00 00 00 02 05 06",
                  "CONNECT_B3_RESP            ID=001 #0x0001 LEN=0013     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x10101\n"
                  "  Reject                          = [missing: message ends at byte 13]\n"},
        // A struct that starts at the end.
        BlockCase{"0c 00 01 00 82 80 01 00 01 01 01 00 04 01 02 03 04",
                  "CONNECT_B3_REQ             ID=001 #0x0001 LEN=0012     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x10101\n"
                  "  NCPI                            = [missing: message ends at byte 12]\n"},
        // The 0xFF form whose 16-bit length is not wholly inside.
        BlockCase{"0e 00 01 00 82 80 01 00 01 01 01 00 ff 04 00 01 02 03 04",
                  "CONNECT_B3_REQ             ID=001 #0x0001 LEN=0014     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x10101\n"
                  "  NCPI                            = [missing: message ends at byte 14]\n"},
        // Contents that run past the end, in both forms.
        BlockCase{"0f 00 01 00 82 80 01 00 01 01 01 00 04 01 41 03 04",
                  "CONNECT_B3_REQ             ID=001 #0x0001 LEN=0015     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x10101\n"
                  "  NCPI                            = <01>A [cut: 2 of 4 bytes]\n"},
        BlockCase{"0f 00 01 00 82 80 01 00 01 01 01 00 ff 04 00 01 02",
                  "CONNECT_B3_REQ             ID=001 #0x0001 LEN=0015     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x10101\n"
                  "  NCPI                            =  [cut: 0 of 4 bytes]\n"},
        // A cut struct ends the walk though the layout goes on.
        BlockCase{"0f 00 01 00 03 82 01 00 01 00 00 00 04 01 80 31 32 01 a0",
                  "CONNECT_ACTIVE_IND         ID=001 #0x0001 LEN=0015     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  ConnectedNumber                 = <01 80> [cut: 2 of 4 bytes]\n"},
        // So does a missing one.
        BlockCase{"0e 00 01 00 84 82 01 00 01 01 01 00 01 33 02 41",
                  "DISCONNECT_B3_IND          ID=001 #0x0001 LEN=0014     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x10101\n"
                  "  Reason_B3                       = 0x3301\n"
                  "  NCPI                            = [missing: message ends at byte 14]\n"},
        BlockCase{"0f 00 01 00 05 80 01 00 01 00 00 00 ff 01 00",
                  "LISTEN_REQ                 ID=001 #0x0001 LEN=0015     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  InfoMask                        = [missing: message ends at byte 15]\n"},
        // Nested structs: the prefix, and a member, past the end; the outer list stops too.
        BlockCase{"0d 00 01 00 41 80 01 00 01 00 00 00 ff 03 00",
                  "SELECT_B_PROTOCOL_REQ      ID=001 #0x0001 LEN=0013     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  BProtocol                       = [missing: message ends at byte 13]\n"},
        BlockCase{"0c 00 01 00 01 80 01 00 01 00 00 00",
                  "ALERT_REQ                  ID=001 #0x0001 LEN=0012     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  AdditionalInfo                  = [missing: message ends at byte 12]\n"},
        BlockCase{"15 00 01 00 02 83 01 00 01 00 00 00 00 00 06 00 00 01 00 00 00 00 00 00",
                  "CONNECT_RESP               ID=001 #0x0001 LEN=0021     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  Reject                          = 0x0\n"
                  "  BProtocol                      \n"
                  "   B1protocol                     = 0x0\n"
                  "   B2protocol                     = 0x1\n"
                  "   B3protocol                     = 0x0\n"
                  "   B1configuration                = [missing: message ends at byte 21]\n"},
        BlockCase{"13 00 01 00 08 80 01 00 01 00 00 00 00 05 01 41 03 42 43 44",
                  "INFO_REQ                   ID=001 #0x0001 LEN=0019     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  CalledPartyNumber               = default\n"
                  "  AdditionalInfo                 \n"
                  "   BChannelinformation            = A\n"
                  "   Keypadfacility                 = BC [cut: 2 of 3 bytes]\n"},
        // A message of exactly the right Length is decoded in full.
        BlockCase{"0e 00 01 00 86 83 01 00 01 00 00 00 03 00",
                  "DATA_B3_RESP               ID=001 #0x0001 LEN=0014     01:02:03:45\n"
                  "  Controller/PLCI/NCCI            = 0x1\n"
                  "  DataHandle                      = 0x3\n"}));

// The header shows the Length field as it is, also when it exceeds the bytes given.
TEST(ShortMessage, LengthBeyondTheBytesGiven) {
  EXPECT_EQ(Traced({"ff 00 01 00 82 83 01 00 01 01 01 00 00 00", nullptr}),
            "CONNECT_B3_RESP            ID=001 #0x0001 LEN=0255     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x10101\n"
            "  Reject                          = 0x0\n"
            "  NCPI                            = [missing: message ends at byte 14]\n");
}

const char kDataB3Req[] = "16 00 01 00 86 80 0a 00 01 01 01 00 30 2a 41 00 09 00 03 00 00 00";

TEST(DataDump, UnreadableBlock) {
  const std::vector<uint8_t> shortBlock = Hex("48 65 6c 6c 6f 20 31 0d");  // 8 of 9 bytes
  for (const std::vector<uint8_t>* data :
       {static_cast<const std::vector<uint8_t>*>(nullptr), &shortBlock}) {
    EXPECT_EQ(TraceBlock(Hex(kDataB3Req), 2, kTicks, data),
              "\n"
              "DATA_B3_REQ                ID=001 #0x000a LEN=0022     01:02:03:45\n"
              "  Controller/PLCI/NCCI            = 0x10101\n"
              "  Data                            = [unreadable: 9 bytes at 0x412a30]\n"
              "  DataLength                      = 0x9\n"
              "  DataHandle                      = 0x3\n"
              "  Flags                           = 0x0\n");
  }
  std::vector<uint8_t> high = Hex(kDataB3Req);
  high[12] = 0xef, high[13] = 0xbe, high[14] = 0xad, high[15] = 0xde, high[16] = 0xff,
  high[17] = 0xff;
  EXPECT_NE(TraceBlock(high, 2).find("= [unreadable: 65535 bytes at 0xdeadbeef]\n"),
            std::string::npos);
}

// A block longer than the dump's chunks is shown whole, or, when not all of it can be
// read, not at all.
TEST(DataDump, LongBlockWholeOrNotAtAll) {
  std::vector<uint8_t> message = Hex(kDataB3Req);
  message[16] = 5000 & 0xFF, message[17] = 5000 >> 8;
  std::vector<uint8_t> data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 % 256);
  const std::string whole = support::Composed(
      [&](protocol::TextBuilder& out) { decoder::DumpBytes(out, data.data(), 5000); });
  EXPECT_NE(TraceBlock(message, 2, kTicks, &data).find("= " + whole + "\n"), std::string::npos);
  data.pop_back();
  EXPECT_NE(TraceBlock(message, 2, kTicks, &data).find("= [unreadable: 5000 bytes at 0x412a30]\n"),
            std::string::npos);
}

TEST(DataDump, DataLengthPastTheEnd) {
  const std::vector<uint8_t> hello = Hex("48 65 6c 6c 6f 20 31 0d 0a");
  std::vector<uint8_t> message = Hex(kDataB3Req);
  message[0] = 17;  // DataLength's second byte lies past the end
  EXPECT_EQ(TraceBlock(message, 2, kTicks, &hello),
            "\n"
            "DATA_B3_REQ                ID=001 #0x000a LEN=0017     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x10101\n"
            "  Data                            = 0x412a30\n"
            "  DataLength                      = [missing: message ends at byte 17]\n");
  message[0] = 14;
  EXPECT_EQ(TraceBlock(message, 2, kTicks, &hello),
            "\n"
            "DATA_B3_REQ                ID=001 #0x000a LEN=0014     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x10101\n"
            "  Data                            = [missing: message ends at byte 14]\n");
}

}  // namespace
