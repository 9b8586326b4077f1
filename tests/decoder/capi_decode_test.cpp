// capi-decode as a user runs it: files or standard input in, blocks on standard
// output, bad lines on standard error.
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "testing/support/whole_file.h"
#include "tests/decoder/trace_capture.h"
#include "tests/golden/golden_cases.h"
#include "tools/capi-decode/hex_reader.h"

namespace {

struct Outcome {
  int Status;
  std::string Out;
  std::string Err;
};

using support::ReadWholeFile;

class CapiDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "capi_decode_" + std::to_string(std::random_device{}()) + "_";
  }
  void TearDown() override {
    for (const std::string& path : created_) std::remove(path.c_str());
  }

  std::string File(const std::string& name, const std::string& text) {
    const std::string path = dir_ + name;
    std::ofstream(path, std::ios::binary) << text;
    created_.push_back(path);
    return path;
  }

  // Runs the tool with the arguments (already quoted) and, if given, standard input.
  Outcome Decode(const std::string& arguments, const std::string* input = nullptr) {
    const std::string out = File("out", ""), err = File("err", "");
    std::string command =
        std::string(CAPI_DECODE_PATH) + " " + arguments + " >" + out + " 2>" + err;
    if (input != nullptr) command += " <" + File("in", *input);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
  }

  std::string dir_;
  std::vector<std::string> created_;
};

// The worked examples, each run as a user runs it.
class WorkedExample : public CapiDecode, public ::testing::WithParamInterface<golden::Case> {};

TEST_P(WorkedExample, Blocks) {
  const golden::Case& c = GetParam();
  const Outcome run = Decode(c.Arguments() + " " + c.Input);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, support::ReadWholeFile(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Golden, WorkedExample, ::testing::ValuesIn(golden::Cases()),
                         golden::NameOf);

// The worked CONNECT_REQ, one line of hex.
std::string ConnectReq() {
  std::string hex = golden::HexLines("connect_req.hex");
  if (hex.ends_with('\n')) hex.pop_back();
  return hex;
}
const char kDataB3Ind[] = "1600010086820a0001010100302a4100090003000000";
const char kHello[] = "48 65 6c 6c 6f 20 31 0d 0a";

TEST_F(CapiDecode, SameBlocksAsTheModule) {
  const std::vector<uint8_t> hello = Hex(kHello);
  const std::string expected = TraceBlock(Hex(ConnectReq()), 2) +
                               TraceBlock(Hex(kDataB3Ind), 2, kTicks, &hello) +
                               TraceBlock(Hex(kDataB3Ind), 2);
  const std::string input = std::string("# captured\n\n") + ConnectReq() + "\n" + kDataB3Ind +
                            " | " + kHello + "\n   \n" + kDataB3Ind + "\n";
  const Outcome run = Decode("--trace-data 2 --ticks 3723456 " + File("a.txt", input));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, expected);
  EXPECT_NE(run.Out.find("  Data                            = Hello 1<0d 0a>\n"),
            std::string::npos);
  EXPECT_NE(run.Out.find("= [unreadable: 9 bytes at 0x412a30]\n"), std::string::npos);
}

TEST_F(CapiDecode, OptionsAndInputs) {
  const std::string one = File("one.txt", std::string(kDataB3Ind) + "\r\n");
  const std::string two = File("two.txt", "0c 00 01 00 03 83 02 00 01 01 00 00\n");
  // Default TraceData 1; files in order; CR LF in the input is accepted.
  Outcome run = Decode("--ticks 3723456 " + one + " " + two);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, TraceBlock(Hex(kDataB3Ind), 1) +
                         TraceBlock(Hex("0c 00 01 00 03 83 02 00 01 01 00 00"), 1));
  EXPECT_EQ(Decode("--trace-data 0 --ticks 3723456 " + one).Out, "");
  run = Decode("--crlf --ticks 3723456 " + two);
  EXPECT_EQ(run.Out,
            "\r\nCONNECT_ACTIVE_RESP        ID=001 #0x0002 LEN=0012     01:02:03:45\r\n"
            "  Controller/PLCI/NCCI            = 0x101\r\n");
  const std::string input = "0c00010003830200 01010000\n";
  run = Decode("--ticks 3723456", &input);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, TraceBlock(Hex("0c 00 01 00 03 83 02 00 01 01 00 00"), 1));
  // Without --ticks the time stamp is the current one: the header is there all the same.
  EXPECT_EQ(Decode(two).Out.substr(0, 48), "\nCONNECT_ACTIVE_RESP        ID=001 #0x0002 LEN=0");
}

// --abi 64: DATA_B3_REQ and DATA_B3_IND as a 64-bit process lays them out, Data64 after
// Flags; the data block after " | " is what Data64 points to. Without it, as ever.
TEST_F(CapiDecode, MessagesOfA64BitProcess) {
  const char kDataB3Ind64[] = "1e00010086820a0001010100000000000900030000 00 bc9a785634120000";
  const std::vector<uint8_t> hello = Hex(kHello);
  const std::string input = std::string(kDataB3Ind64) + " | " + kHello + "\n" + kDataB3Ind + " | " +
                            kHello + "\n" + ConnectReq() + "\n";
  const std::string path = File("abi64.txt", input);
  Outcome run = Decode("--abi 64 --trace-data 2 --ticks 3723456 " + path);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, TraceBlock(Hex(kDataB3Ind64), 2, kTicks, &hello, capi::Abi::k64) +
                         TraceBlock(Hex(kDataB3Ind), 2, kTicks, &hello, capi::Abi::k64) +
                         TraceBlock(Hex(ConnectReq()), 2, kTicks, nullptr, capi::Abi::k64));
  EXPECT_NE(run.Out.find("  Data                            = 0x0\n"
                         "  DataLength                      = 0x9\n"
                         "  DataHandle                      = 0x3\n"
                         "  Flags                           = 0x0\n"
                         "  Data64                          = Hello 1<0d 0a>\n"),
            std::string::npos)
      << run.Out;
  run = Decode("--abi 64 --ticks 3723456 " + path);
  EXPECT_NE(run.Out.find("  Data64                          = 0x123456789abc\n"),
            std::string::npos);
  // The default and --abi 32: no Data64 line, byte for byte the blocks without --abi.
  const std::string narrow = Decode("--trace-data 2 --ticks 3723456 " + path).Out;
  EXPECT_EQ(narrow.find("Data64"), std::string::npos);
  EXPECT_EQ(Decode("--abi 32 --trace-data 2 --ticks 3723456 " + path).Out, narrow);
  EXPECT_EQ(narrow, TraceBlock(Hex(kDataB3Ind64), 2, kTicks, &hello) +
                        TraceBlock(Hex(kDataB3Ind), 2, kTicks, &hello) +
                        TraceBlock(Hex(ConnectReq()), 2));
}

TEST_F(CapiDecode, BadLinesAreReportedAndSkipped) {
  const std::string input = ConnectReq() +
                            "\n"
                            "2b 00 01 00 02 80 01 0g\n"
                            "2b 00 01 00 02 80 01\n"
                            "#\n" +
                            kDataB3Ind + " | 48 6\n" + kDataB3Ind + " trailing\n" + ConnectReq() +
                            "\n";
  const std::string path = File("bad.txt", input);
  const Outcome run = Decode("--ticks 3723456 " + path);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, TraceBlock(Hex(ConnectReq())) + TraceBlock(Hex(ConnectReq())));
  // Each line by line and column; the forms that are read after the first.
  const std::string at = "capi-decode: " + path + ":";
  EXPECT_EQ(run.Err, at + "2:23: not hex\n" + capi_decode::kHexForms + at +
                         "3:1: fewer than 8 bytes\n" + at + "5:51: odd number of hex digits\n" +
                         at + "6:46: not hex\n");
  const std::string stdinInput = "zz\n";
  EXPECT_EQ(Decode("", &stdinInput).Err.substr(0, 34), "capi-decode: <stdin>:1:1: not hex\n");
}

// An input that is no file of messages is named with the reason, the others read all the
// same, and the status says so.
TEST_F(CapiDecode, InputsThatCannotBeRead) {
  const std::string good = File("good.txt", ConnectReq() + "\n");
  for (const std::string& input : {dir_ + "absent.txt", ::testing::TempDir()}) {
    const Outcome run = Decode("--ticks 3723456 " + input + " " + good);
    EXPECT_EQ(run.Status, 2) << input;
    EXPECT_EQ(run.Out, TraceBlock(Hex(ConnectReq()))) << input;
    EXPECT_EQ(run.Err, "capi-decode: " + input + ": " +
                           (input.ends_with(".txt") ? "cannot read it: No such file or directory\n"
                                                    : "a folder, not a file of messages\n"));
  }
}

TEST_F(CapiDecode, UsageErrors) {
  for (const char* arguments : {"--trace-data 3", "--trace-data", "--ticks x", "--ticks 4294967296",
                                "--ticks -1", "--bogus", "-x", "--abi", "--abi 16", "--abi 064"}) {
    const Outcome run = Decode(arguments);
    EXPECT_EQ(run.Status, 2) << arguments;
    EXPECT_EQ(run.Out, "") << arguments;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << arguments;
    EXPECT_EQ(run.Err.substr(0, 13), "capi-decode: ") << arguments;
  }
  // What it reads, with an example of each form.
  const Outcome help = Decode("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.substr(0, 19), "usage: capi-decode ");
  EXPECT_NE(help.Out.find(capi_decode::kHexForms), std::string::npos);
}

}  // namespace
