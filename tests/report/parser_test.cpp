// The parser on protocol text written by hand as the module writes it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/support/whole_file.h"
#include "tests/golden/golden_cases.h"
#include "tests/report/report_test_support.h"
#include "tools/capi-report/reading/line_reader.h"
#include "tools/capi-report/reading/protocol_parser.h"

namespace capi_report {
namespace {

using test::Crlf;
using test::Parse;

struct CallCase {
  const char* title;
  std::string text;
  std::string_view name;
  std::optional<uint32_t> result;
  std::vector<std::pair<std::string_view, std::string_view>> values;
};

class CallRecordTest : public testing::TestWithParam<CallCase> {};

TEST_P(CallRecordTest, ReadsNameResultAndValues) {
  const CallCase& c = GetParam();
  const test::Parsed p = Parse(c.text);
  ASSERT_EQ(p.Records.size(), 1u);
  EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed[0].Text;
  const CallRecord* call = p.Records[0].Call();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(p.Records[0].Line, 2u);
  EXPECT_FALSE(p.Records[0].Incomplete);
  EXPECT_EQ(call->Name, c.name);
  EXPECT_EQ(call->Result, c.result);
  EXPECT_EQ(call->Values, c.values);
}

const std::string kProfile =
    "01 00 02 00 01 00 00 00 03 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 AB ";

INSTANTIATE_TEST_SUITE_P(
    EveryEntryPoint, CallRecordTest,
    testing::Values(
        CallCase{"Register",
                 "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
                 "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 1\n",
                 "CAPI_REGISTER",
                 0,
                 {{"MessageBufferSize", "3072"},
                  {"maxLogicalConnection", "2"},
                  {"maxBDataBlocks", "7"},
                  {"maxBDataLen", "2048"},
                  {"ApplID", "1"}}},
        CallCase{"Release",
                 "\nCAPI_RELEASE: 0x1101\nApplID 4294967295\n",
                 "CAPI_RELEASE",
                 0x1101,
                 {{"ApplID", "4294967295"}}},
        CallCase{"PutMessage",
                 "\nCAPI_PUT_MESSAGE: 0x1103\nApplID 2\n",
                 "CAPI_PUT_MESSAGE",
                 0x1103,
                 {{"ApplID", "2"}}},
        CallCase{"GetMessageWide",
                 "\nCAPI_GET_MESSAGE: 0x12345678\nApplID 2\n",
                 "CAPI_GET_MESSAGE",
                 0x12345678,
                 {{"ApplID", "2"}}},
        CallCase{"WaitForSignal",
                 "\nCAPI_WAIT_FOR_SIGNAL: 0x0000\nApplID 3\n",
                 "CAPI_WAIT_FOR_SIGNAL",
                 0,
                 {{"ApplID", "3"}}},
        CallCase{"Manufacturer",
                 "\nCAPI_GET_MANUFACTURER: 0x0000\n\"Simulated CAPI 2.0\"\n",
                 "CAPI_GET_MANUFACTURER",
                 0,
                 {{"Manufacturer", "Simulated CAPI 2.0"}}},
        CallCase{"EmptyText",
                 "\nCAPI_GET_MANUFACTURER: 0x1109\n\"\"\n",
                 "CAPI_GET_MANUFACTURER",
                 0x1109,
                 {{"Manufacturer", ""}}},
        CallCase{"QuoteInText",
                 "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"12\"34\"\n",
                 "CAPI_GET_SERIAL_NUMBER",
                 0,
                 {{"SerialNumber", "12\"34"}}},
        CallCase{"Version",
                 "\nCAPI_GET_VERSION: 0x0000\nCAPI 2.0\nManufacturer 10.255\n",
                 "CAPI_GET_VERSION",
                 0,
                 {{"CAPI", "2.0"}, {"Manufacturer", "10.255"}}},
        CallCase{"Profile",
                 "\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n" + kProfile + "\n\n",
                 "CAPI_GET_PROFILE",
                 0,
                 {{"Controller", "1"}, {"Profile", kProfile}}},
        CallCase{"ProfileOfNullBuffer",
                 "\nCAPI_GET_PROFILE: 0x1101\nController 1\nProfile:\n\n",
                 "CAPI_GET_PROFILE",
                 0x1101,
                 {{"Controller", "1"}}},
        CallCase{"InstalledTrue",
                 "\nCAPI_INSTALLED: TRUE\n",
                 "CAPI_INSTALLED",
                 0,
                 {{"Installed", "TRUE"}}},
        CallCase{"InstalledFalse",
                 "\nCAPI_INSTALLED: FALSE\n",
                 "CAPI_INSTALLED",
                 std::nullopt,
                 {{"Installed", "FALSE"}}}),
    [](const testing::TestParamInfo<CallCase>& param) { return std::string(param.param.title); });

TEST(CallRecords, TextWithLineFeedsSpansLines) {
  const test::Parsed p = Parse("\nCAPI_GET_MANUFACTURER: 0x0000\n\"first\nsecond\"\n");
  ASSERT_EQ(p.Records.size(), 1u);
  EXPECT_TRUE(p.Unparsed.empty());
  EXPECT_EQ(p.Records[0].Call()->Value("Manufacturer"), "first\nsecond");
}

TEST(CallRecords, TextWithoutClosingQuoteEndsAtTheNextRecord) {
  const test::Parsed p = Parse(
      "\nCAPI_GET_MANUFACTURER: 0x0000\n\"abc\nCAPI_RELEASE: 0x0000\nApplID 1\n"
      "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"12");
  ASSERT_EQ(p.Records.size(), 3u);
  EXPECT_TRUE(p.Unparsed.empty());
  EXPECT_TRUE(p.Records[0].Incomplete);
  EXPECT_EQ(p.Records[0].Call()->Value("Manufacturer"), "abc");
  EXPECT_FALSE(p.Records[1].Incomplete);
  EXPECT_EQ(p.Records[1].Call()->Value("ApplID"), "1");
  EXPECT_TRUE(p.Records[2].Incomplete);
  EXPECT_EQ(p.Records[2].Call()->Value("SerialNumber"), "12");
}

TEST(CallRecords, InstalledOutcomeAfterAnotherWritersRecord) {
  // The two writes of CAPI_INSTALLED with another process's record between them.
  const test::Parsed p = Parse(
      "\nCAPI_INSTALLED: "
      "\nCAPI_RELEASE: 0x0000\nApplID 1\n"
      "TRUE\n");
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_TRUE(p.Unparsed.empty());
  const CallRecord* installed = p.Records[0].Call();
  EXPECT_EQ(installed->Name, "CAPI_INSTALLED");
  EXPECT_EQ(installed->Result, 0u);
  EXPECT_EQ(installed->Value("Installed"), "TRUE");
  EXPECT_FALSE(p.Records[0].Incomplete);
  EXPECT_EQ(p.Records[1].Call()->Value("ApplID"), "1");
}

TEST(CallRecords, ProfileCutAfterItsLabel) {
  // Only an empty line after "Profile:" tells of a null buffer.
  for (const std::string tail : {"\n", "\nCAPI_RELEASE: 0x0000\nApplID 1\n"}) {
    const test::Parsed p = Parse("\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:" + tail);
    ASSERT_FALSE(p.Records.empty());
    EXPECT_TRUE(p.Records[0].Incomplete) << tail;
    EXPECT_TRUE(p.Unparsed.empty());
  }
}

TEST(CallRecords, InstalledWithoutOutcomeIsIncomplete) {
  const test::Parsed p = Parse("\nCAPI_INSTALLED: ");
  ASSERT_EQ(p.Records.size(), 1u);
  EXPECT_TRUE(p.Records[0].Incomplete);
  EXPECT_EQ(p.Records[0].Call()->Result, std::nullopt);
}

// The worked examples, as the module writes them, are read whole: one message record
// of every block, a parameter of every line.
class WorkedExample : public testing::TestWithParam<golden::Case> {};

TEST_P(WorkedExample, EveryBlockAndLine) {
  const std::string text = support::ReadWholeFile(GetParam().Expected);
  std::size_t blocks = 0, parameters = 0;
  std::istringstream lines(text);
  bool afterEmpty = false;
  for (std::string line; std::getline(lines, line); afterEmpty = line.empty()) {
    if (!line.empty()) ++(afterEmpty ? blocks : parameters);
  }
  for (const std::string& stored : {text, Crlf(text)}) {
    const test::Parsed p = Parse(stored);
    EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed.front().Text;
    ASSERT_EQ(p.Records.size(), blocks);
    std::size_t read = 0;
    for (const Record& r : p.Records) {
      ASSERT_NE(r.Message(), nullptr);
      EXPECT_FALSE(r.Incomplete) << r.Message()->Name;
      read += r.Message()->Params.size();
    }
    EXPECT_EQ(read, parameters);
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, WorkedExample, testing::ValuesIn(golden::Cases()), golden::NameOf);

TEST(MessageBlocks, HeaderAndNestedParameters) {
  const test::Parsed p = Parse(golden::Text("connect_req.out"));
  ASSERT_EQ(p.Records.size(), 1u);
  EXPECT_TRUE(p.Unparsed.empty());
  const MessageRecord* m = p.Records[0].Message();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "CONNECT_REQ");
  EXPECT_EQ(m->ApplId, 1u);
  EXPECT_EQ(m->Number, 1u);
  EXPECT_EQ(m->Length, 43u);
  EXPECT_EQ(m->Time, "01:02:03:45");
  EXPECT_EQ(m->Hundredths, ((1u * 60 + 2) * 60 + 3) * 100 + 45);
  EXPECT_EQ(test::Params(*m),
            "Controller/PLCI/NCCI=0x1 CIPValue=0x2 CalledPartyNumber=<80>1234 "
            "CallingPartyNumber=<00 81>5678 CalledPartySubaddress=default "
            "CallingPartySubaddress=default BProtocol{ B1protocol=0x0 B2protocol=0x1 "
            "B3protocol=0x0 B1configuration=default B2configuration=default "
            "B3configuration=default } BC=default LLC=default HLC=default AdditionalInfo=default");
  EXPECT_EQ(m->Params[0].Line, 3u);
  EXPECT_EQ(m->Params[7].Line, 10u);
  EXPECT_EQ(m->Number32("CIPValue"), 2u);
  EXPECT_EQ(m->Number32("B1protocol"), std::nullopt) << "members are not top-level";
}

TEST(MessageBlocks, LongNameHundredsOfHoursAndWideFields) {
  const test::Parsed p = Parse(
      "\nCONNECT_B3_T90_ACTIVE_RESP ID=65535 #0xffff LEN=65535     1193:02:47:29\n"
      "  Controller/PLCI/NCCI            = 0xffffffff\n");
  ASSERT_EQ(p.Records.size(), 1u);
  const MessageRecord* m = p.Records[0].Message();
  EXPECT_EQ(m->Name, "CONNECT_B3_T90_ACTIVE_RESP");
  EXPECT_EQ(m->ApplId, 65535u);
  EXPECT_EQ(m->Number, 0xFFFFu);
  EXPECT_EQ(m->Length, 65535u);
  EXPECT_EQ(m->Time, "1193:02:47:29");
  EXPECT_EQ(m->Hundredths, 429496729u);  // the tick count 0xFFFFFFFF in hundredths
  EXPECT_EQ(m->Number32("Controller/PLCI/NCCI"), 0xFFFFFFFFu);
}

TEST(MessageBlocks, DataDumpAndEmptyValues) {
  const test::Parsed p = Parse(
      "\nDATA_B3_IND                ID=001 #0x000a LEN=0022     01:02:03:45\n"
      "  Controller/PLCI/NCCI            = 0x10101\n"
      "  Data                            = Hello 1<0d 0a>\n"
      "  DataLength                      = 0x9\n"
      "\nDATA_B3_REQ                ID=001 #0x000b LEN=0022     01:02:03:45\n"
      "  Data                            = \n"
      "  NCPI                            =\n");
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_TRUE(p.Unparsed.empty());
  EXPECT_EQ(test::Params(*p.Records[0].Message()),
            "Controller/PLCI/NCCI=0x10101 Data=Hello 1<0d 0a> DataLength=0x9");
  EXPECT_EQ(test::Params(*p.Records[1].Message()), "Data= NCPI=");
}

TEST(MessageBlocks, Data64LineOfThe64BitModule) {
  // After Flags, in each of its forms; the block is whole with it as without it.
  const struct {
    const char* value;
    MarkerKind kind;
    uint64_t address;
  } cases[] = {
      {nullptr, MarkerKind::None, 0},
      {"0x7ff612340000", MarkerKind::None, 0},
      {"[missing: message ends at byte 25]", MarkerKind::Missing, 0},
      {"Hello 1<0d 0a>", MarkerKind::None, 0},
      {"[unreadable: 9 bytes at 0x7ff612340000]", MarkerKind::Unreadable, 0x7ff612340000},
  };
  for (const auto& c : cases) {
    std::string text =
        "\nDATA_B3_IND                ID=001 #0x000a LEN=0030     01:02:03:45\n"
        "  Controller/PLCI/NCCI            = 0x10101\n"
        "  Data                            = 0x0\n"
        "  DataLength                      = 0x9\n"
        "  DataHandle                      = 0x3\n"
        "  Flags                           = 0x0\n";
    if (c.value != nullptr)
      text += "  Data64                          = " + std::string(c.value) + "\n";
    const test::Parsed p = Parse(text);
    ASSERT_EQ(p.Records.size(), 1u);
    EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed[0].Text;
    EXPECT_FALSE(p.Records[0].Incomplete) << text;
    const std::vector<Parameter>& params = p.Records[0].Message()->Params;
    ASSERT_EQ(params.size(), c.value != nullptr ? 6u : 5u);
    if (c.value == nullptr) continue;
    EXPECT_EQ(params[5].Name, "Data64");
    EXPECT_EQ(params[5].Value, c.value);
    EXPECT_EQ(params[5].Note.Kind, c.kind);
    EXPECT_EQ(params[5].Note.Second, c.address);
  }
}

TEST(MessageBlocks, UnknownBlock) {
  const test::Parsed p = Parse(
      "\nUNKNOWN_0x14_0x81          ID=002 #0x0003 LEN=0012     00:00:01:00\n"
      "  Bytes                           = <01 02>ab\n");
  ASSERT_EQ(p.Records.size(), 1u);
  const MessageRecord* m = p.Records[0].Message();
  EXPECT_TRUE(m->Unknown());
  EXPECT_EQ(m->Name, "UNKNOWN_0x14_0x81");
  EXPECT_EQ(test::Params(*m), "Bytes=<01 02>ab");
}

struct MarkerCase {
  const char* value;
  MarkerKind kind;
  uint32_t first;
  uint64_t second;
};

class MarkerTest : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTest, ReadsTheNote) {
  const MarkerCase& c = GetParam();
  const test::Parsed p =
      Parse(std::string("\nCONNECT_B3_IND             ID=001 #0x0001 LEN=0013     "
                        "00:00:00:01\n  NCPI                            = ") +
            c.value + "\n");
  ASSERT_EQ(p.Records.size(), 1u);
  const Parameter& ncpi = p.Records[0].Message()->Params.at(0);
  EXPECT_EQ(ncpi.Value, c.value);
  EXPECT_EQ(ncpi.Note.Kind, c.kind);
  EXPECT_EQ(ncpi.Note.First, c.first);
  EXPECT_EQ(ncpi.Note.Second, c.second);
}

INSTANTIATE_TEST_SUITE_P(
    DecoderNotes, MarkerTest,
    testing::Values(MarkerCase{"[missing: message ends at byte 13]", MarkerKind::Missing, 13, 0},
                    MarkerCase{"<01>ab [cut: 3 of 200 bytes]", MarkerKind::Cut, 3, 200},
                    MarkerCase{" [cut: 0 of 5 bytes]", MarkerKind::Cut, 0, 5},
                    MarkerCase{"[unreadable: 31 bytes at 0x685f01a0]", MarkerKind::Unreadable, 31,
                               0x685f01a0},
                    MarkerCase{"[unreadable: 9 bytes at 0x1ffff00000000]", MarkerKind::Unreadable,
                               9, 0x1ffff00000000},
                    MarkerCase{"<5b>cut: 3 of 4 bytes<5d>", MarkerKind::None, 0, 0},
                    MarkerCase{"[missing: message ends]", MarkerKind::None, 0, 0}));

TEST(Files, InterleavedWritersKeepTheirRecords) {
  // Two processes append whole records to the one file.
  const test::Parsed p = Parse(
      "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 1024\nmaxLogicalConnection 1\n"
      "maxBDataBlocks 2\nmaxBDataLen 128\nApplID 1\n"
      "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 2048\nmaxLogicalConnection 2\n"
      "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 2\n"
      "\nLISTEN_CONF                ID=002 #0x0001 LEN=0014     00:00:00:05\n"
      "  Controller/PLCI/NCCI            = 0x1\n"
      "  Info                            = 0x0\n"
      "\nLISTEN_CONF                ID=001 #0x0001 LEN=0014     00:00:00:04\n"
      "  Controller/PLCI/NCCI            = 0x1\n"
      "  Info                            = 0x2005\n");
  EXPECT_TRUE(p.Unparsed.empty());
  ASSERT_EQ(p.Records.size(), 4u);
  EXPECT_EQ(p.Records[0].Call()->Value("ApplID"), "1");
  EXPECT_EQ(p.Records[1].Call()->Value("ApplID"), "2");
  EXPECT_EQ(p.Records[1].Line, 9u);
  EXPECT_EQ(p.Records[2].Message()->ApplId, 2u);
  EXPECT_EQ(p.Records[3].Message()->ApplId, 1u);
  EXPECT_EQ(p.Records[3].Message()->Number32("Info"), 0x2005u);
  EXPECT_EQ(p.Records[3].Line, 20u);
  for (const Record& r : p.Records) EXPECT_FALSE(r.Incomplete);
}

TEST(Files, CutInTheMiddleOfARecord) {
  const test::Parsed p = Parse(
      "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
      "\nCONNECT_IND                ID=001 #0x0001 LEN=0060     00:24:19:86\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  CIPValue                        = 0x");
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_TRUE(p.Unparsed.empty());
  EXPECT_TRUE(p.Records[0].Incomplete) << "three of six lines";
  EXPECT_EQ(p.Records[0].Call()->Values.size(), 2u);
  EXPECT_TRUE(p.Records[1].Incomplete) << "its last line has no line end";
  EXPECT_EQ(p.Records[1].Message()->Params.size(), 2u);
}

TEST(Files, CutRecordFollowedByANewSession) {
  // A crash left half a line; the next session's first record follows at once.
  const test::Parsed p = Parse(
      "\nCAPI_REGISTER: 0x0000\nMessageBuff"
      "\nCAPI_INSTALLED: TRUE\n");
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_TRUE(p.Records[0].Incomplete);
  ASSERT_EQ(p.Unparsed.size(), 1u);
  EXPECT_EQ(p.Unparsed[0].Line, 3u);
  EXPECT_EQ(p.Unparsed[0].Text, "MessageBuff");
  EXPECT_EQ(p.Records[1].Call()->Name, "CAPI_INSTALLED");
  EXPECT_EQ(p.Records[1].Line, 4u);
}

TEST(Files, ForeignTextIsKeptWithItsLineNumbers) {
  const test::Parsed p = Parse(
      "Trace started by hand\n"
      "\nCAPI_RELEASE: 0x0000\nApplID 1\n"
      "ApplID 2\n"
      "\nLISTEN_CONF                ID=001 #0x0001 LEN=0014     00:00:00:04\n"
      "  Controller/PLCI/NCCI            = 0x1\n"
      "   Info                           = 0x0\n"
      "  Info                            = 0x0\n"
      "\nDISCONNECT_IND             ID=001 #0x0007 LEN=0014     00:24:19:87\n"
      "  Reason                          = 0x3490\n"
      "  stray words\n"
      "  Reason_B3                       = 0x0\n"
      "CAPI_FOO: 0x0000\n");
  std::vector<std::pair<uint32_t, std::string_view>> unparsed;
  for (const UnparsedLine& u : p.Unparsed) unparsed.emplace_back(u.Line, u.Text);
  const std::vector<std::pair<uint32_t, std::string_view>> expected = {
      {1, "Trace started by hand"},
      {5, "ApplID 2"},
      {9, "   Info                           = 0x0"},   // a member without its struct
      {10, "  Info                            = 0x0"},  // the block ended at line 9
      {14, "  stray words"},
      {15, "  Reason_B3                       = 0x0"},
      {16, "CAPI_FOO: 0x0000"},
  };
  EXPECT_EQ(unparsed, expected);
  ASSERT_EQ(p.Records.size(), 3u);
  EXPECT_EQ(test::Params(*p.Records[1].Message()), "Controller/PLCI/NCCI=0x1");
  EXPECT_EQ(test::Params(*p.Records[2].Message()), "Reason=0x3490");
  EXPECT_EQ(p.LineCount, 16u);
}

TEST(Files, EmptyAndRecordlessFiles) {
  EXPECT_TRUE(Parse("").Records.empty());
  const test::Parsed p = Parse("just some text\n\n\nmore\n");
  EXPECT_TRUE(p.Records.empty());
  EXPECT_EQ(p.Unparsed.size(), 2u);
}

struct ReadLine {
  std::string Text;
  uint64_t Length;
  bool Terminated;
  bool operator==(const ReadLine&) const = default;
  friend void PrintTo(const ReadLine& line, std::ostream* out) {
    *out << "{" << line.Text.size() << " bytes '" << line.Text.substr(0, 12) << "', length "
         << line.Length << (line.Terminated ? "" : ", open") << "}";
  }
};

std::vector<ReadLine> ReadLines(std::string_view text) {
  std::vector<ReadLine> lines;
  test::ForEachLine(text, [&](const Line& line) {
    lines.push_back({std::string(line.Text), line.Length, line.Terminated});
  });
  return lines;
}

struct LineCase {
  const char* title;
  std::string text;
  std::vector<ReadLine> lines;
};

class LineReading : public testing::TestWithParam<LineCase> {};

TEST_P(LineReading, AsTheFileHasThem) {
  EXPECT_EQ(ReadLines(GetParam().text), GetParam().lines);
}

const std::string kLong(kLineKept + 10, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, LineReading,
    testing::Values(
        LineCase{"BothLineEnds", "a\r\nb\n\r\n", {{"a", 1, true}, {"b", 1, true}, {"", 0, true}}},
        LineCase{"LastLineOpen", "a\nb", {{"a", 1, true}, {"b", 1, false}}},
        LineCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "a\n",
                 {{"a", 1, true}}},
        LineCase{"OnlyAMark", "\xEF\xBB\xBF", {}},
        LineCase{"MarkElsewhere", "a\xEF\xBB\xBF\n", {{"a\xEF\xBB\xBF", 4, true}}},
        LineCase{"LongLineCut",
                 kLong + "\r\nnext\n",
                 {{kLong.substr(0, kLineKept), kLong.size(), true}, {"next", 4, true}}},
        LineCase{"LongLastLine",
                 std::string(3 * kLineKept, 'y'),
                 {{std::string(kLineKept, 'y'), 3 * kLineKept, false}}}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.title); });

TEST(LineReading, LinesAcrossTheReadsOfTheFile) {
  // More than the blocks the reader takes at once, with CR LF and long lines
  // falling on every place.
  std::string text;
  std::vector<ReadLine> expected;
  for (std::size_t n = 0; text.size() < (9u << 20); ++n) {
    const std::size_t size = n % 97 == 0 ? kLineKept + n % 5000 : n % 211;
    const std::string line(size, static_cast<char>('a' + n % 26));
    text += line + (n % 2 ? "\r\n" : "\n");
    expected.push_back({line.substr(0, kLineKept), size, true});
  }
  EXPECT_EQ(ReadLines(text), expected);
}

TEST(CallRecords, InstalledWaitsForItsOutcomeOnlySoLong) {
  std::string text = "\nCAPI_INSTALLED: ";
  for (int i = 0; i < 70; ++i) text += "\nCAPI_RELEASE: 0x0000\nApplID 1\n";
  text += "TRUE\n";
  const test::Parsed p = Parse(text);
  ASSERT_EQ(p.Records.size(), 71u);
  EXPECT_EQ(p.Records[0].Call()->Name, "CAPI_INSTALLED");
  EXPECT_TRUE(p.Records[0].Incomplete) << "its outcome came too late to be its own";
  ASSERT_EQ(p.Unparsed.size(), 1u);
  EXPECT_EQ(p.Unparsed[0].Text, "TRUE");
  for (std::size_t i = 1; i < p.Records.size(); ++i)
    EXPECT_LT(p.Records[i - 1].Line, p.Records[i].Line);
}

// With TraceContext 1: the first line of a call record, of a message block, and
// CAPI_INSTALLED's line with its outcome, in one write or in two.
constexpr char kWithContext[] =
    "\nCAPI_RELEASE: 0x1101  [pid 4012 tid 77 2024-05-06 07:08:09.123 +15 us]\nApplID 4\n"
    "\nDISCONNECT_IND             ID=001 #0x0007 LEN=0014     00:24:19:87  [pid 4012 tid 78]\n"
    "  Controller/PLCI/NCCI            = 0x101\n"
    "  Reason                          = 0x3490\n"
    "\nCAPI_INSTALLED: TRUE  [pid 4012 tid 77 2024-05-06 23:59:59.999 +4294967296 us]\n"
    "\nCAPI_INSTALLED: "
    "\nCAPI_RELEASE: 0x0000  [pid 9 tid 10 2024-05-07 00:00:00.000 +0 us]\nApplID 1\n"
    "FALSE  [pid 4012 tid 79 2024-05-07 00:00:00.001 +1 us]\n";

TEST(Files, TheModulesNoteOfRecordsItLost) {
  // Its own record, also in the middle of another record and with its writer's
  // context; text that only looks like it is no record.
  const test::Parsed p = Parse(
      "\n[3 records lost]\n"
      "\nCAPI_RELEASE: 0x0000\n"
      "[1 record lost]  [pid 12 tid 34]\n"
      "ApplID 1\n"
      "\n[many records lost]\n");
  ASSERT_EQ(p.Records.size(), 3u);
  EXPECT_EQ(p.Records[0].Type, Record::Kind::Lost);
  EXPECT_EQ(p.Records[0].LostRecords, 3u);
  EXPECT_EQ(p.Records[1].Call()->Name, "CAPI_RELEASE");
  EXPECT_TRUE(p.Records[1].Incomplete) << "the note came before its ApplID line";
  EXPECT_EQ(p.Records[2].LostRecords, 1u);
  ASSERT_TRUE(p.Records[2].Context);
  EXPECT_EQ(p.Records[2].Context->Process, 12u);
  ASSERT_EQ(p.Unparsed.size(), 2u);
  EXPECT_EQ(p.Unparsed[0].Text, "ApplID 1");
  EXPECT_EQ(p.Unparsed[1].Text, "[many records lost]");
}

TEST(Context, ReadFromTheFirstLines) {
  const test::Parsed p = Parse(kWithContext);
  EXPECT_TRUE(p.Unparsed.empty()) << p.Unparsed[0].Text;
  ASSERT_EQ(p.Records.size(), 5u);
  struct Expected {
    uint32_t process, thread;
    std::string_view at;
    uint64_t took;
    uint32_t msOfDay;
  };
  const Expected expected[] = {
      {4012, 77, "2024-05-06 07:08:09.123", 15, ((7 * 60 + 8) * 60 + 9) * 1000 + 123},
      {4012, 78, "", 0, 0},
      {4012, 77, "2024-05-06 23:59:59.999", 4294967296, 86399999},
      {4012, 79, "2024-05-07 00:00:00.001", 1, 1},
      {9, 10, "2024-05-07 00:00:00.000", 0, 0},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Record& r = p.Records[i];
    ASSERT_TRUE(r.Context.has_value()) << i;
    EXPECT_FALSE(r.Incomplete) << i;
    EXPECT_EQ(r.Context->Process, expected[i].process) << i;
    EXPECT_EQ(r.Context->Thread, expected[i].thread) << i;
    EXPECT_EQ(r.Context->At, expected[i].at) << i;
    EXPECT_EQ(r.Context->TookUs, expected[i].took) << i;
    EXPECT_EQ(r.Context->MsOfDay, expected[i].msOfDay) << i;
  }
  EXPECT_EQ(p.Records[0].Call()->Result, 0x1101u);
  EXPECT_EQ(p.Records[0].Call()->Value("ApplID"), "4");
  EXPECT_EQ(p.Records[1].Message()->Time, "00:24:19:87");
  EXPECT_EQ(p.Records[3].Call()->Value("Installed"), "FALSE");
}

TEST(Context, OtherTextInBracketsIsNoContext) {
  for (const char* tail :
       {"  [pid 1 tid 2 2024-05-06 07:08:09 +1 us]", "  [pid 1 tid 2 2024-05-06 07:08:09.123 +1us]",
        "  [pid 1 tid 2 2024-05-06 25:08:09.123 +1 us]", "  [pid x tid 2]", "  [pid 1 tid 2 ]",
        "  [tid 2]"}) {
    const test::Parsed p = Parse("\nCAPI_RELEASE: 0x0000" + std::string(tail) + "\nApplID 1\n");
    ASSERT_EQ(p.Records.size(), 1u) << tail;
    EXPECT_TRUE(p.Unparsed.empty()) << tail;
    EXPECT_FALSE(p.Records[0].Context.has_value()) << tail;
  }
}

TEST(MessageBlocks, ABlockThatLostLinesOfItsLayout) {
  // The layouts come from the decoder's catalogue; a note of the decoder that
  // the message itself ended makes a short block whole.
  const struct {
    std::string params;
    bool incomplete;
  } cases[] = {
      {"  Controller/PLCI/NCCI            = 0x101\n", true},
      {"  Controller/PLCI/NCCI            = 0x101\n  Reason                          = 0x0\n",
       false},
      {"  Controller/PLCI/NCCI            = [missing: message ends at byte 8]\n", false},
      {"  Controller/PLCI/NCCI            = 0x101\n  Foreign                         = 0x0\n",
       false},
  };
  for (const auto& c : cases) {
    const test::Parsed p =
        Parse("\nDISCONNECT_IND             ID=001 #0x0001 LEN=0014     00:00:00:01\n" + c.params);
    ASSERT_EQ(p.Records.size(), 1u);
    EXPECT_EQ(p.Records[0].Incomplete, c.incomplete) << c.params;
  }
}

}  // namespace
}  // namespace capi_report
