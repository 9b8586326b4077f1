#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/message_trace.h"
#include "protocol/protocol_writer.h"
#include "testing/support/whole_file.h"
#include "tests/decoder/trace_capture.h"
#include "tests/golden/golden_cases.h"
#include "tools/capi-decode/hex_reader.h"

namespace {

// A message with ApplID 1, MessageNumber 1 and the Length of its bytes.
std::vector<uint8_t> Message(uint8_t command, uint8_t subcommand, const std::string& parameters) {
  std::vector<uint8_t> message = {0, 0, 1, 0, command, subcommand, 1, 0};
  for (uint8_t b : Hex(parameters)) message.push_back(b);
  message[0] = static_cast<uint8_t>(message.size());
  message[1] = static_cast<uint8_t>(message.size() >> 8);
  return message;
}

std::vector<capi_decode::HexMessage> HexMessages(const std::string& text) {
  capi_decode::HexReader reader;
  std::vector<capi_decode::HexMessage> messages;
  std::vector<capi_decode::HexError> errors;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) reader.Add(line, messages, errors);
  reader.Finish(messages, errors);
  EXPECT_TRUE(errors.empty()) << errors.front().Line << ": " << errors.front().Reason;
  return messages;
}

// The worked examples: each case's messages, rendered with its options, give its blocks.
class WorkedExample : public ::testing::TestWithParam<golden::Case> {};

TEST_P(WorkedExample, Blocks) {
  const golden::Case& c = GetParam();
  const int32_t traceData = std::stoi(c.Option("--trace-data", "1"));
  const uint32_t ticks = static_cast<uint32_t>(std::stoul(c.Option("--ticks", "0")));
  const capi::Abi abi = c.Option("--abi", "32") == "64" ? capi::Abi::k64 : capi::Abi::k32;
  std::string blocks;
  for (const capi_decode::HexMessage& m : HexMessages(support::ReadWholeFile(c.Input))) {
    blocks += TraceBlock(m.Bytes, traceData, ticks, m.HasData ? &m.Data : nullptr, abi);
  }
  EXPECT_EQ(blocks, support::ReadWholeFile(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Golden, WorkedExample, ::testing::ValuesIn(golden::Cases()),
                         golden::NameOf);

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

TEST(TraceMessage, NameOf26Characters) {
  EXPECT_EQ(TraceBlock(Message(0x88, 0x83, "01 01 01 00")),
            "\nCONNECT_B3_T90_ACTIVE_RESP ID=001 #0x0001 LEN=0012     01:02:03:45\n"
            "  Controller/PLCI/NCCI            = 0x10101\n");
}

// The header's fields at and past their widths, hours past 99.
TEST(TraceMessage, HeaderFields) {
  struct HeaderCase {
    uint16_t ApplId, Number, Length;
    uint32_t Ticks;
    const char* Header;
  };
  const HeaderCase cases[] = {
      {0, 0x0, 12, 0u, "DISCONNECT_RESP            ID=000 #0x0000 LEN=0012     00:00:00:00"},
      {1, 0xabcd, 12, 360000000u,
       "DISCONNECT_RESP            ID=001 #0xabcd LEN=0012     100:00:00:00"},
      {999, 0xffff, 12, 359999999u,
       "DISCONNECT_RESP            ID=999 #0xffff LEN=0012     99:59:59:99"},
      {1000, 0x10, 12, 9u, "DISCONNECT_RESP            ID=1000 #0x0010 LEN=0012     00:00:00:00"},
      {65535, 0x1, 65535, 4294967295u,
       "DISCONNECT_RESP            ID=65535 #0x0001 LEN=65535     1193:02:47:29"},
      {42, 0x100, 9999, 61010u,
       "DISCONNECT_RESP            ID=042 #0x0100 LEN=9999     00:01:01:01"},
      {7, 0x7, 10000, 3599990u,
       "DISCONNECT_RESP            ID=007 #0x0007 LEN=10000     00:59:59:99"},
  };
  for (const HeaderCase& c : cases) {
    std::vector<uint8_t> message = Message(0x04, 0x83, "01 00 00 00");
    message[0] = uint8_t(c.Length);
    message[1] = uint8_t(c.Length >> 8);
    message[2] = uint8_t(c.ApplId);
    message[3] = uint8_t(c.ApplId >> 8);
    message[6] = uint8_t(c.Number);
    message[7] = uint8_t(c.Number >> 8);
    EXPECT_EQ(TraceBlock(message, 1, c.Ticks),
              "\n" + std::string(c.Header) + "\n  Controller/PLCI/NCCI            = 0x1\n");
  }
}

TEST(TraceMessage, ValuesInHex) {
  struct ValueCase {
    uint32_t Value;
    const char* Dword;
    const char* Word;  // its low 16 bits
  };
  const ValueCase cases[] = {
      {0x0u, "0x0", "0x0"},
      {0x1u, "0x1", "0x1"},
      {0x9u, "0x9", "0x9"},
      {0xau, "0xa", "0xa"},
      {0xfu, "0xf", "0xf"},
      {0x10u, "0x10", "0x10"},
      {0xffu, "0xff", "0xff"},
      {0x1000u, "0x1000", "0x1000"},
      {0xffffu, "0xffff", "0xffff"},
      {0x10000u, "0x10000", "0x0"},
      {0x10101u, "0x10101", "0x101"},
      {0x7fffffffu, "0x7fffffff", "0xffff"},
      {0x80000000u, "0x80000000", "0x0"},
      {0xffffffffu, "0xffffffff", "0xffff"},
  };
  for (const ValueCase& c : cases) {
    std::vector<uint8_t> message = Message(0x86, 0x81, "00 00 00 00 00 00 00 00");
    for (int i = 0; i < 4; ++i) message[8 + i] = uint8_t(c.Value >> (8 * i));
    message[12] = uint8_t(c.Value);
    message[13] = uint8_t(c.Value >> 8);
    EXPECT_EQ(TraceBlock(message),
              "\nDATA_B3_CONF               ID=001 #0x0001 LEN=0016     01:02:03:45\n"
              "  Controller/PLCI/NCCI            = " +
                  std::string(c.Dword) +
                  "\n"
                  "  DataHandle                      = " +
                  c.Word +
                  "\n"
                  "  Info                            = 0x0\n")
        << c.Value;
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
