// capi-decode's input: the forms people paste, each giving the same message, and the
// lines it cannot read, each named by line and column.
#include "tools/capi-decode/hex_reader.h"

#include <gtest/gtest.h>

#include "tests/decoder/trace_capture.h"

namespace {

const char kConnectReq[] =
    "2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80 31 32 33 34 06 00 81 35 "
    "36 37 38 00 00 09 00 00 01 00 00 00 00 00 00 00 00 00 00";

struct Read {
  std::vector<capi_decode::HexMessage> Messages;
  std::vector<capi_decode::HexError> Errors;
};

Read ReadText(const std::string& text) {
  Read read;
  capi_decode::HexReader reader;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    reader.Add(std::string_view(text).substr(at, end - at), read.Messages, read.Errors);
    at = end + 1;
  }
  reader.Finish(read.Messages, read.Errors);
  return read;
}

struct Form {
  const char* Name;
  std::string Text;
};

class HexFormTest : public testing::TestWithParam<Form> {};

TEST_P(HexFormTest, GivesTheSameConnectReq) {
  const Read read = ReadText(GetParam().Text);
  ASSERT_EQ(read.Errors.size(), 0u)
      << read.Errors[0].Line << ":" << read.Errors[0].Column << ": " << read.Errors[0].Reason;
  ASSERT_EQ(read.Messages.size(), 1u);
  EXPECT_EQ(TraceBlock(read.Messages[0].Bytes), TraceBlock(Hex(kConnectReq)));
  EXPECT_FALSE(read.Messages[0].HasData);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HexFormTest,
    testing::Values(
        Form{"BytesApart", kConnectReq},
        Form{"BytesTogether",
             "2b0001000280010001000000020005803132333406008135363738000009000001000000000000000000"
             "0000"},
        Form{"ZeroXAndCommas",
             "0x2B, 0x00, 0x01, 0x00, 0x02, 0x80, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, "
             "0x05, 0x80, 0x31, 0x32, 0x33, 0x34, 0x06, 0x00, 0x81, 0x35, 0x36, 0x37, 0x38, 0x00, "
             "0x00, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, "
             "0x00"},
        Form{"CommasWithoutBlanks",
             "2b,00,01,00,02,80,01,00,01,00,00,00,02,00,05,80,31,32,33,34,06,00,81,35,36,37,38,00,"
             "00,09,00,00,01,00,00,00,00,00,00,00,00,00,00"},
        Form{"ACArrayOverLines",  // xxd -i
             "  0x2b, 0x00, 0x01, 0x00, 0x02, 0x80, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,\n"
             "  0x02, 0x00, 0x05, 0x80, 0x31, 0x32, 0x33, 0x34, 0x06, 0x00, 0x81, 0x35,\n"
             "  0x36, 0x37, 0x38, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,\n"
             "  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00\n"},
        Form{"WrappedWithCrLf",
             "2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80\r\n"
             "31 32 33 34 06 00 81 35 36 37 38 00 00 09 00 00\r\n"
             "01 00 00 00 00 00 00 00 00 00 00\r\n"},
        Form{"OffsetsWithAColon",
             "0000: 2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80\n"
             "0010: 31 32 33 34 06 00 81 35 36 37 38 00 00 09 00 00\n"
             "0020: 01 00 00 00 00 00 00 00 00 00 00\n"},
        Form{"OffsetsWithoutAColon",
             "00000000 2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80\n"
             "00000010 31 32 33 34 06 00 81 35 36 37 38 00 00 09 00 00\n"
             "00000020 01 00 00 00 00 00 00 00 00 00 00\n"},
        Form{"Xxd",
             "00000000: 2b00 0100 0280 0100 0100 0000 0200 0580  +...............\n"
             "00000010: 3132 3334 0600 8135 3637 3800 0009 0000  1234...5678.....\n"
             "00000020: 0100 0000 0000 0000 0000 00              ...........\n"},
        Form{"HexdumpC",
             "00000000  2b 00 01 00 02 80 01 00  01 00 00 00 02 00 05 80  |+...............|\n"
             "00000010  31 32 33 34 06 00 81 35  36 37 38 00 00 09 00 00  |1234...5678.....|\n"
             "00000020  01 00 00 00 00 00 00 00  00 00 00                 |...........|\n"
             "0000002b\n"},
        Form{"Wireshark",
             "0000   2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80   +...............\n"
             "0010   31 32 33 34 06 00 81 35 36 37 38 00 00 09 00 00   1234...5678.....\n"
             "0020   01 00 00 00 00 00 00 00 00 00 00                  ...........\n"},
        Form{"TcpdumpX",
             "\t0x0000:  2b00 0100 0280 0100 0100 0000 0200 0580  +...............\n"
             "\t0x0010:  3132 3334 0600 8135 3637 3800 0009 0000  1234...5678.....\n"
             "\t0x0020:  0100 0000 0000 0000 0000 00             ...........\n"},
        // Text columns that read as hex, or hold a bar.
        Form{"XxdTextThatLooksLikeHex",
             "00000000: 2b00 0100 0280 0100 0100 0000 0200 0580  +...............\n"
             "00000010: 3132 3334 0600 8135 3637 3800 0009 0000  1234...5678.....\n"
             "00000020: 0100 0000 0000 0000 0000 00              abcdef00000\n"},
        Form{"XxdTextWithBars",
             "00000000: 2b00 0100 0280 0100 0100 0000 0200 0580  +.|............|\n"
             "00000010: 3132 3334 0600 8135 3637 3800 0009 0000  1234...|5678....\n"
             "00000020: 0100 0000 0000 0000 0000 00              ...........\n"},
        Form{"BytesPastTheLengthLeftOut", std::string(kConnectReq) + " ff ee dd"}),
    [](const testing::TestParamInfo<Form>& form) { return std::string(form.param.Name); });

// hexdump -C leaves out lines equal to the one before ("*"): they are put back.
TEST(HexReaderTest, HexdumpsRepeatedLinesArePutBack) {
  const Read read = ReadText(
      "00000000  3f 00 01 00 02 80 01 00  01 00 00 00 02 00 29 80  |?.............).|\n"
      "00000010  35 35 35 35 35 35 35 35  35 35 35 35 35 35 35 35  |5555555555555555|\n"
      "*\n"
      "00000030  35 35 35 35 35 35 35 35  00 00 00 00 00 00 00     |55555555.......|\n"
      "0000003f\n");
  ASSERT_EQ(read.Errors.size(), 0u);
  ASSERT_EQ(read.Messages.size(), 1u);
  std::vector<uint8_t> expected = Hex("3f 00 01 00 02 80 01 00 01 00 00 00 02 00 29 80");
  expected.insert(expected.end(), 40, 0x35);
  expected.insert(expected.end(), 7, 0x00);
  EXPECT_EQ(read.Messages[0].Bytes, expected);
}

// One message per line as ever, a message over lines, a message ended early by a blank
// line, dumps one after the other, and the data block after "|".
TEST(HexReaderTest, WhereMessagesEnd) {
  const std::string dataB3Ind = "16 00 01 00 86 82 0a 00 01 01 01 00 30 2a 41 00 09 00 03 00 00 00";
  const Read read = ReadText(dataB3Ind + "\n" + dataB3Ind +
                             " | 48 65 6c 6c 6f\n"
                             "2b 00 01 00 02 80 01 00 01 00 00 00\n"
                             "# a comment inside\n"
                             "02 00 05 80\n"
                             "\n" +
                             dataB3Ind.substr(0, 30) + "\n" + dataB3Ind.substr(30) +
                             "\n"
                             "0000: 16 00 01 00 86 82 0a 00 01 01 01 00 30 2a 41 00\n"
                             "0010: 09 00 03 00 00 00 ff ff ff ff ff ff ff ff ff ff\n"
                             "0020: ee ee ee ee\n"
                             "0000: 0c 00 01 00 03 83 02 00 01 01 00 00\n");
  EXPECT_EQ(read.Errors.size(), 0u);
  ASSERT_EQ(read.Messages.size(), 6u);
  EXPECT_EQ(read.Messages[0].Bytes, Hex(dataB3Ind));
  EXPECT_FALSE(read.Messages[0].HasData);
  EXPECT_EQ(read.Messages[1].Bytes, Hex(dataB3Ind));
  EXPECT_TRUE(read.Messages[1].HasData);
  EXPECT_EQ(read.Messages[1].Data, Hex("48 65 6c 6c 6f"));
  // Length 0x2b, ended by the blank line after 16 bytes.
  EXPECT_EQ(read.Messages[2].Bytes, Hex("2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80"));
  EXPECT_EQ(read.Messages[3].Bytes, Hex(dataB3Ind));
  // In a dump the bytes past the Length, and the lines after them, are left out.
  EXPECT_EQ(read.Messages[4].Bytes, Hex(dataB3Ind + "ff ff ff ff ff ff ff ff ff ff"));
  EXPECT_EQ(read.Messages[5].Bytes, Hex("0c 00 01 00 03 83 02 00 01 01 00 00"));
}

struct BadInput {
  const char* Name;
  std::string Text;
  unsigned Line;
  unsigned Column;
  const char* Reason;
  std::size_t Messages;  // read all the same
};

class BadHexTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadHexTest, NamesTheLineAndColumn) {
  const BadInput& bad = GetParam();
  const Read read = ReadText(bad.Text);
  ASSERT_EQ(read.Errors.size(), 1u);
  EXPECT_EQ(read.Errors[0].Line, bad.Line);
  EXPECT_EQ(read.Errors[0].Column, bad.Column);
  EXPECT_EQ(read.Errors[0].Reason, bad.Reason);
  EXPECT_EQ(read.Messages.size(), bad.Messages);
}

const std::string kOneLine = kConnectReq;

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadHexTest,
    testing::Values(
        BadInput{"NotHex", "# x\n2b 00 01 00 02 80 01 0g\n" + kOneLine, 2, 23, "not hex", 1},
        BadInput{"OddDigits", "2b 00 01 00 02 80 01 00 1\n" + kOneLine, 1, 25,
                 "odd number of hex digits", 1},
        BadInput{"ZeroXOfTwoBytes", "0x2b00, 0x01\n" + kOneLine, 1, 1, "0x takes one byte", 1},
        BadInput{"TooShort", "2b 00 01 00 02 80 01\n" + kOneLine, 1, 1, "fewer than 8 bytes", 1},
        BadInput{"ADumpEndingEarly", "0000: 2b 00 01 00\n\n" + kOneLine, 1, 7, "fewer than 8 bytes",
                 1},
        BadInput{"BadData", kOneLine + " | 48 6\n" + kOneLine, 1, 135, "odd number of hex digits",
                 1},
        // The message the line belonged to is left out, the next one read.
        BadInput{"ALineOfADumpLeftOut",
                 "0000: 2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80\n"
                 "0020: 01 00 00 00 00 00 00 00 00 00 00\n"
                 "0000: " +
                     kOneLine,
                 2, 1, "offset 0x20 where 0x10 was expected", 1},
        // xxd's text column with its trailing blanks cut off by an editor.
        BadInput{"ATextColumnCut", "00000000: 0c00 0100 0383 0200 0101 0000  ....\n", 1, 42,
                 "not hex", 0}),
    [](const testing::TestParamInfo<BadInput>& input) { return std::string(input.param.Name); });

}  // namespace
