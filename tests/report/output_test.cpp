// The JSON and HTML output and the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/golden/golden_cases.h"
#include "tests/report/page_blocks_for_tests.h"
#include "tests/report/report_test_support.h"
#include "tools/capi-report/page/html_report.h"
#include "tools/capi-report/page/page_layout.h"
#include "tools/capi-report/report_cli.h"

namespace capi_report {
namespace {

TEST(Json, RecordsUnparsedLinesProblemsAndConnections) {
  const std::string json = test::Json(
      "\xEF\xBB\xBF\nCAPI_REGISTER: 0x0000\nMessageBufferSize 2048\nmaxLogicalConnection 2\n"
      "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 1\n"
      "a \"quoted\" \\ line\n"
      "\nCONNECT_REQ                ID=001 #0x0001 LEN=0043     01:02:03:45\n"
      "  CIPValue                        = 0x2\n"
      "  BProtocol                      \n"
      "   B1protocol                     = 0x0\n"
      "  BC                              = <01> [cut: 1 of 2 bytes]\n"
      "\nDATA_B3_REQ                ID=001 #0x0002 LEN=0022     01:02:03:45\n"
      "  Data                            = [unreadable: 9 bytes at 0x412a30]\n"
      "  DataLength                      = [missing: message ends at byte 16]\n"
      "\nDISCONNECT_IND             ID=001 #0x8001 LEN=0014     01:02:03:46\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  Reason                          = 0x3490\n"
      "\nCAPI_INSTALLED: ");
  EXPECT_EQ(
      json,
      "{\"records\": [\n"
      "{\"type\":\"call\",\"line\":2,\"call\":\"CAPI_REGISTER\",\"result\":0,\"values\":"
      "{\"MessageBufferSize\":\"2048\",\"maxLogicalConnection\":\"2\",\"maxBDataBlocks\":"
      "\"7\",\"maxBDataLen\":\"2048\",\"ApplID\":\"1\"}},\n"
      "{\"type\":\"message\",\"line\":10,\"name\":\"CONNECT_REQ\",\"applid\":1,\"number\":1,"
      "\"length\":43,\"time\":\"01:02:03:45\",\"params\":[{\"name\":\"CIPValue\",\"value\":"
      "\"0x2\"},{\"name\":\"BProtocol\",\"members\":[{\"name\":\"B1protocol\",\"value\":"
      "\"0x0\"}]},{\"name\":\"BC\",\"value\":\"<01> [cut: 1 of 2 bytes]\",\"marker\":"
      "{\"kind\":\"cut\",\"shown\":1,\"declared\":2}}]},\n"
      "{\"type\":\"message\",\"line\":16,\"name\":\"DATA_B3_REQ\",\"applid\":1,\"number\":2,"
      "\"length\":22,\"time\":\"01:02:03:45\",\"params\":[{\"name\":\"Data\",\"value\":"
      "\"[unreadable: 9 bytes at 0x412a30]\",\"marker\":{\"kind\":\"unreadable\",\"bytes\":9,"
      "\"address\":\"0x412a30\"}},{\"name\":\"DataLength\",\"value\":\"[missing: message "
      "ends at byte 16]\",\"marker\":{\"kind\":\"missing\",\"end\":16}}]},\n"
      "{\"type\":\"message\",\"line\":20,\"name\":\"DISCONNECT_IND\",\"applid\":1,"
      "\"number\":32769,\"length\":14,\"time\":\"01:02:03:46\",\"params\":[{\"name\":"
      "\"Controller/PLCI/NCCI\",\"value\":\"0x101\"},{\"name\":\"Reason\",\"value\":"
      "\"0x3490\"}]},\n"
      "{\"type\":\"call\",\"line\":24,\"call\":\"CAPI_INSTALLED\",\"result\":null,\"values\":"
      "{},\"incomplete\":true}\n"
      "],\n\"unparsed\": [\n"
      "{\"line\":8,\"text\":\"a \\\"quoted\\\" \\\\ line\"}\n"
      "],\n\"problems\": [\n"
      "{\"line\":8,\"severity\":\"warning\",\"kind\":\"unparsed\",\"text\":\"line of no "
      "record: a \\\"quoted\\\" \\\\ line\"},\n"
      "{\"line\":10,\"severity\":\"error\",\"kind\":\"cut\",\"text\":\"CONNECT_REQ BC: "
      "[cut: 1 of 2 bytes]\"},\n"
      "{\"line\":10,\"severity\":\"error\",\"kind\":\"unconfirmed\",\"text\":\"CONNECT_REQ "
      "not confirmed: no CONNECT_CONF with its number follows\"},\n"
      "{\"line\":16,\"severity\":\"error\",\"kind\":\"unreadable\",\"text\":\"DATA_B3_REQ "
      "Data: [unreadable: 9 bytes at 0x412a30]\"},\n"
      "{\"line\":16,\"severity\":\"error\",\"kind\":\"unconfirmed\",\"text\":\"DATA_B3_REQ "
      "not confirmed: no DATA_B3_CONF with its number and DataHandle follows\"},\n"
      "{\"line\":20,\"severity\":\"error\",\"kind\":\"unanswered\",\"text\":"
      "\"DISCONNECT_IND not answered: no DISCONNECT_RESP with its number follows\"},\n"
      "{\"line\":24,\"severity\":\"warning\",\"kind\":\"incomplete\",\"text\":"
      "\"CAPI_INSTALLED ends before all its lines\"}\n"
      "],\n\"connections\": [\n"
      "{\"applid\":1,\"plci\":\"0x101\",\"direction\":null,\"calling\":\"\",\"called\":\"\","
      "\"cip\":null,\"run\":1,\"start\":\"01:02:03:46\",\"duration_s\":0.00,"
      "\"start_line\":20,\"end_line\":22,\"outcome\":\"cleared: Reason 0x3490 (ISDN cause 16: "
      "Normal call clearing)\",\"reason\":\"0x3490\"}\n"
      "]}\n");
}

// The worked CONNECT_REQ as the module writes it: its members and its numbers decoded.
TEST(Json, TheWorkedConnectReq) {
  const std::string json = test::Json(golden::Text("connect_req.out"));
  EXPECT_EQ(
      json.substr(0, json.find("],\n\"unparsed\"")),
      "{\"records\": [\n"
      "{\"type\":\"message\",\"line\":2,\"name\":\"CONNECT_REQ\",\"applid\":1,\"number\":1,"
      "\"length\":43,\"time\":\"01:02:03:45\",\"params\":["
      "{\"name\":\"Controller/PLCI/NCCI\",\"value\":\"0x1\"},"
      "{\"name\":\"CIPValue\",\"value\":\"0x2\"},"
      "{\"name\":\"CalledPartyNumber\",\"value\":\"<80>1234\",\"decoded\":\"1234 (number of "
      "unknown type, unknown plan)\"},"
      "{\"name\":\"CallingPartyNumber\",\"value\":\"<00 81>5678\",\"decoded\":\"5678 (number "
      "of unknown type, unknown plan, presentation allowed, user-provided, verified and "
      "passed)\"},"
      "{\"name\":\"CalledPartySubaddress\",\"value\":\"default\"},"
      "{\"name\":\"CallingPartySubaddress\",\"value\":\"default\"},"
      "{\"name\":\"BProtocol\",\"members\":[{\"name\":\"B1protocol\",\"value\":\"0x0\"},"
      "{\"name\":\"B2protocol\",\"value\":\"0x1\"},{\"name\":\"B3protocol\",\"value\":\"0x0\"},"
      "{\"name\":\"B1configuration\",\"value\":\"default\"},"
      "{\"name\":\"B2configuration\",\"value\":\"default\"},"
      "{\"name\":\"B3configuration\",\"value\":\"default\"}]},"
      "{\"name\":\"BC\",\"value\":\"default\"},{\"name\":\"LLC\",\"value\":\"default\"},"
      "{\"name\":\"HLC\",\"value\":\"default\"},"
      "{\"name\":\"AdditionalInfo\",\"value\":\"default\"}]}\n");
}

TEST(Json, TheWritersContext) {
  const std::string json = test::Json(
      "\nCAPI_RELEASE: 0x0000  [pid 4012 tid 77 2024-05-06 07:08:09.123 +15 us]\nApplID 4\n"
      "\nDISCONNECT_RESP            ID=004 #0x0007 LEN=0012     00:24:19:87  [pid 4012 tid 78]\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "\nCAPI_INSTALLED: \n");
  EXPECT_EQ(json.substr(0, json.find("],\n\"unparsed\"")),
            "{\"records\": [\n"
            "{\"type\":\"call\",\"line\":2,\"call\":\"CAPI_RELEASE\",\"result\":0,\"values\":"
            "{\"ApplID\":\"4\"},\"pid\":4012,\"tid\":77,\"at\":\"2024-05-06 07:08:09.123\","
            "\"took_us\":15},\n"
            "{\"type\":\"message\",\"line\":5,\"name\":\"DISCONNECT_RESP\",\"applid\":4,"
            "\"number\":7,\"length\":12,\"time\":\"00:24:19:87\",\"params\":[{\"name\":"
            "\"Controller/PLCI/NCCI\",\"value\":\"0x101\"}],\"pid\":4012,\"tid\":78},\n"
            "{\"type\":\"call\",\"line\":8,\"call\":\"CAPI_INSTALLED\",\"result\":null,"
            "\"values\":{},\"incomplete\":true}\n");
}

TEST(Json, OfSeveralFilesEachLineWithItsFile) {
  const std::string json =
      test::JsonOfFiles({"\nDISCONNECT_IND             ID=001 #0x8001 LEN=0014     01:02:03:46\n"
                         "  Controller/PLCI/NCCI            = 0x101\n"
                         "  Reason                          = 0x3490\n",
                         "stray\n"
                         "\nDISCONNECT_RESP            ID=001 #0x8001 LEN=0012     01:02:03:47\n"
                         "  Controller/PLCI/NCCI            = 0x101\n"
                         "\nCAPI_RELEASE: 0x1002\nApplID 1\n"});
  EXPECT_EQ(
      json,
      "{\"records\": [\n"
      "{\"type\":\"message\",\"file\":\"capi2032.1.prt\",\"line\":2,\"name\":\"DISCONNECT_IND\","
      "\"applid\":1,\"number\":32769,\"length\":14,\"time\":\"01:02:03:46\",\"params\":[{\"name\":"
      "\"Controller/PLCI/"
      "NCCI\",\"value\":\"0x101\"},{\"name\":\"Reason\",\"value\":\"0x3490\"}]},\n"
      "{\"type\":\"message\",\"file\":\"capi2032.prt\",\"line\":3,\"name\":\"DISCONNECT_RESP\","
      "\"applid\":1,\"number\":32769,\"length\":12,\"time\":\"01:02:03:47\",\"params\":[{\"name\":"
      "\"Controller/PLCI/NCCI\",\"value\":\"0x101\"}]},\n"
      "{\"type\":\"call\",\"file\":\"capi2032.prt\",\"line\":6,\"call\":\"CAPI_RELEASE\","
      "\"result\":"
      "4098,\"values\":{\"ApplID\":\"1\"}}\n"
      "],\n\"unparsed\": [\n"
      "{\"file\":\"capi2032.prt\",\"line\":1,\"text\":\"stray\"}\n"
      "],\n\"problems\": [\n"
      "{\"file\":\"capi2032.prt\",\"line\":1,\"severity\":\"warning\",\"kind\":\"unparsed\","
      "\"text\":"
      "\"line of no record: stray\"},\n"
      "{\"file\":\"capi2032.prt\",\"line\":6,\"severity\":\"error\",\"kind\":\"result\",\"text\":"
      "\"CAPI_RELEASE: 0x1002 (Logical block size too small, must be at least 128 bytes)\"}\n"
      "],\n\"connections\": [\n"
      "{\"applid\":1,\"plci\":\"0x101\",\"direction\":null,\"calling\":\"\",\"called\":\"\","
      "\"cip\":null,\"run\":1,\"start\":\"01:02:03:46\",\"duration_s\":0.01,\"start_file\":"
      "\"capi2032.1.prt\",\"start_line\":2,\"end_file\":\"capi2032.prt\",\"end_line\":4,"
      "\"outcome\":\"cleared: Reason 0x3490 (ISDN cause 16: Normal call clearing)\",\"reason\":"
      "\"0x3490\"}\n"
      "]}\n");
}

// What the JSON makes of one line from its end: the JSON text of that line.
std::string LineOf(const std::string& json, std::string_view starting) {
  const std::size_t at = json.find(starting);
  if (at == std::string::npos) return "";
  return json.substr(at, json.find('\n', at) - at);
}

TEST(Json, ACallWithItsFaxFactsDecodedValuesAndLostRecords) {
  const std::string json = test::Json(
      "\nCONNECT_REQ                ID=001 #0x0001 LEN=0043     01:02:03:45  [pid 9 tid 1]\n"
      "  Controller/PLCI/NCCI            = 0x1\n"
      "  CIPValue                        = 0x11\n"
      "  CalledPartyNumber               = <81>5550100\n"
      "  CallingPartyNumber              = <00 a3>\n"
      "  CalledPartySubaddress           = default\n"
      "  CallingPartySubaddress          = default\n"
      "  BProtocol\n"
      "   B1protocol                     = 0x4\n"
      "   B2protocol                     = 0x4\n"
      "   B3protocol                     = 0x4\n"
      "   B1configuration                = default\n"
      "   B2configuration                = default\n"
      "   B3configuration                = default\n"
      "  BC                              = <90 90 a3>\n"
      "  LLC                             = default\n"
      "  HLC                             = <91 84>\n"
      "  AdditionalInfo                  = default\n"
      "\nCAPI_GET_MESSAGE: 0x0000  [pid 9 tid 1 2024-05-06 07:08:09.123 +15 us]\nApplID 1\n"
      "\nCONNECT_CONF               ID=001 #0x0001 LEN=0014     01:02:03:46  [pid 9 tid 1]\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  Info                            = 0x0\n"
      "\n[2 records lost]  [pid 9 tid 1]\n"
      "\nCAPI_GET_MESSAGE: 0x0000  [pid 9 tid 1 2024-05-06 07:08:20.623 +15 us]\nApplID 1\n"
      "\nDISCONNECT_B3_IND          ID=001 #0x8003 LEN=0030     01:02:15:00  [pid 9 tid 1]\n"
      "  Controller/PLCI/NCCI            = 0x10101\n"
      "  Reason_B3                       = 0x0\n"
      "  NCPI                            = <80 25 00 00 00 00 02 00 03>ab1\n"
      "\nDISCONNECT_IND             ID=001 #0x8004 LEN=0014     01:02:15:01  [pid 9 tid 1]\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  Reason                          = 0x34a2\n");
  EXPECT_EQ(LineOf(json, "{\"applid\":1,\"plci\""),
            "{\"applid\":1,\"plci\":\"0x101\",\"direction\":\"outgoing\",\"calling\":"
            "\"restricted\",\"called\":\"5550100\",\"cip\":17,\"run\":1,\"pid\":9,\"start\":"
            "\"01:02:03:45\",\"duration_s\":11.56,\"start_line\":2,\"end_line\":40,\"outcome\":"
            "\"cut off: Reason 0x34A2 (ISDN cause 34: No circuit/channel available)\",\"reason\":"
            "\"0x34a2\",\"fax\":{\"rate\":9600,\"pages\":2,\"remote_id\":\"ab1\",\"resolution\":"
            "\"standard\",\"format\":\"SFF\"}}")
      << "a call timed by ticks: its first message came before any call record";
  EXPECT_NE(json.find("{\"name\":\"HLC\",\"value\":\"<91 84>\",\"decoded\":\"facsimile group "
                      "2/3\"}"),
            std::string::npos);
  EXPECT_NE(json.find("{\"name\":\"NCPI\",\"value\":\"<80 25 00 00 00 00 02 00 03>ab1\","
                      "\"decoded\":\"9600 bit/s, standard resolution, SFF, 2 pages, remote "
                      "station \\\"ab1\\\"\"}"),
            std::string::npos)
      << "the NCPI read by the B3 protocol its call chose";
  EXPECT_EQ(LineOf(json, "{\"type\":\"lost\""),
            "{\"type\":\"lost\",\"line\":28,\"lost\":2,\"pid\":9,\"tid\":1},");
  EXPECT_EQ(LineOf(json, "{\"line\":28,"),
            "{\"line\":28,\"severity\":\"error\",\"kind\":\"lost\",\"text\":\"2 records lost in "
            "process 9: the module could not write them\"},");
}

TEST(Json, AddressesOfSixtyFourBits) {
  const std::string json = test::Json(
      "\nDATA_B3_REQ                ID=001 #0x0002 LEN=0030     01:02:03:45\n"
      "  Data64                          = [unreadable: 9 bytes at 0x7ff612340000]\n");
  EXPECT_NE(json.find("{\"name\":\"Data64\",\"value\":\"[unreadable: 9 bytes at "
                      "0x7ff612340000]\",\"marker\":{\"kind\":\"unreadable\",\"bytes\":9,"
                      "\"address\":\"0x7ff612340000\"}}"),
            std::string::npos)
      << json;
}

TEST(Json, StringsStayValid) {
  std::string text;
  {
    TextSink sink(&text);
    WriteJsonString(sink, std::string("tab\tnul", 7) + std::string(1, '\0') + "\x01");
    WriteJsonString(sink, "caf\xc3\xa9 M\xfcller \xe2\x82\xac \xed\xa0\x80");
    WriteJsonString(sink, "</script><!-- <80>", true);
    WriteJsonString(sink, "</script>");
  }
  EXPECT_EQ(text,
            "\"tab\\tnul\\u0000\\u0001\""
            "\"caf\xc3\xa9 M\\u00fcller \xe2\x82\xac \\u00ed\\u00a0\\u0080\""
            "\"\\u003c/script>\\u003c!-- <80>\""
            "\"</script>\"");
}

std::string Page(const std::string& text) {
  std::string page;
  {
    TextSink sink(&page);
    const ProtocolFiles files({"c:\\capi2032.prt <&>"});
    HtmlReport report(files, sink);
    ProtocolParser parser(report);
    const uint32_t lines = test::ForEachLine(text, [&](const Line& line) {
      report.OnLine(line);
      parser.Add(line);
    });
    parser.Finish();
    report.Finish(lines);
  }
  return page;
}

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The base64 text of the first element with these attributes.
std::string ElementText(const std::string& page, std::string_view attributes) {
  const std::string open =
      "<script type=\"application/octet-stream\" " + std::string(attributes) + ">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("</script>", start);
  return page.substr(start + open.size(), end - start - open.size());
}

constexpr char kForeign[] =
    "</script><script>alert(1)</script> M\xfcller\n"
    "\nCAPI_RELEASE: 0x1101\nApplID 7\n"
    "\nDISCONNECT_IND             ID=007 #0x0007 LEN=0014     00:24:19:87\n"
    "  Controller/PLCI/NCCI            = 0x101\n"
    "  Reason                          = 0x34a2\n";

TEST(Html, SelfContainedAndInert) {
  const std::string page = Page(kForeign);
  // Nothing is fetched: no URL, no external script, style or image.
  EXPECT_EQ(page.find("http:"), std::string::npos);
  EXPECT_EQ(page.find("https:"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  // UTF-8 throughout.
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (static_cast<unsigned char>(page[i]) < 0x80) continue;
    const std::size_t n = Utf8Length(page, i);
    ASSERT_NE(n, 0u) << "at " << i;
    i += n - 1;
  }
  // The foreign line closes no element: the seven script elements (the text, its
  // search index, the index, its readouts, its patches, the summary, the script)
  // end where they
  // should, and the summary quotes the line with its "</" escaped.
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  EXPECT_EQ(Occurrences(page, "</script>"), 7u);
  EXPECT_NE(
      page.find("line of no record: \\u003c/script><script>alert(1)\\u003c/script> M\\u00fcller"),
      std::string::npos);
  EXPECT_EQ(Occurrences(page, "<div"), Occurrences(page, "</div>"));
  EXPECT_EQ(Occurrences(page, "<section"), Occurrences(page, "</section>"));
  EXPECT_NE(page.find("<title>CAPI report: c:\\capi2032.prt &lt;&amp;&gt;</title>"),
            std::string::npos);
  EXPECT_NE(page.find("\"CAPI_RELEASE: 0x1101 (Illegal application number)\""), std::string::npos);
  EXPECT_NE(page.find("DISCONNECT_IND Reason 0x34A2 (ISDN cause 34: No circuit/channel available)"),
            std::string::npos);
}

TEST(Html, TextAndIndexReadBack) {
  const std::string page = Page(kForeign);
  // The text: every line as UTF-8, a byte that is not taken as Latin-1.
  std::string lines = kForeign;
  lines.replace(lines.find('\xfc'), 1, "\xc3\xbc");
  EXPECT_EQ(test::Inflate(test::FromBase64(ElementText(page, "class=\"text\""))), lines);
  // The index: three entries (the foreign line, the call, the message) in columns
  // of byte planes, in the order the layout gives them.
  const std::optional<std::string> index =
      test::Inflate(test::FromBase64(ElementText(page, "class=\"index\"")));
  ASSERT_TRUE(index.has_value());
  std::size_t at = 0;
  const auto column = [&](uint32_t width) {
    std::vector<uint32_t> values(3);
    for (uint32_t plane = 0; plane < width; ++plane) {
      for (uint32_t& v : values)
        v |= uint32_t{static_cast<unsigned char>((*index)[at++])} << (8 * plane);
    }
    return values;
  };
  std::vector<std::vector<uint32_t>> columns(page::IndexColumn::Size);
  columns[page::IndexColumn::Line] = column(page::IndexWidth::Line);
  columns[page::IndexColumn::Name] = column(page::IndexWidth::Name);
  columns[page::IndexColumn::ApplId] = column(page::IndexWidth::ApplId);
  columns[page::IndexColumn::Flags] = column(page::IndexWidth::Flags);
  columns[page::IndexColumn::Connection] = column(page::IndexWidth::Connection);
  columns[page::IndexColumn::Time] = column(page::IndexWidth::Time);
  columns[page::IndexColumn::Partner] = column(page::IndexWidth::Partner);
  EXPECT_EQ(at, index->size());
  EXPECT_EQ(columns[page::IndexColumn::Line], (std::vector<uint32_t>{1, 2, 3})) << "differences";
  EXPECT_EQ(columns[page::IndexColumn::Name][0], 0u) << "a line of no record";
  EXPECT_EQ(columns[page::IndexColumn::ApplId],
            (std::vector<uint32_t>{page::NoApplId::Value, 7, 7}));
  EXPECT_EQ(columns[page::IndexColumn::Flags],
            (std::vector<uint32_t>{page::EntryFlag::Warning | page::EntryFlag::NoTime,
                                   page::EntryFlag::Error | page::EntryFlag::NoTime,
                                   page::EntryFlag::Error}));
  EXPECT_EQ(columns[page::IndexColumn::Connection], (std::vector<uint32_t>{0, 0, 1}));
  EXPECT_EQ(columns[page::IndexColumn::Time][2], ((24u * 60 + 19) * 100) + 87);
  // The DISCONNECT_IND waits for its RESP in vain: a problem found at the end.
  const std::optional<std::string> patches =
      test::Inflate(test::FromBase64(ElementText(page, "id=\"patches\"")));
  ASSERT_TRUE(patches.has_value());
  EXPECT_EQ(*patches, std::string("\x02\x00\x00\x00", 4) + std::string(1, page::EntryFlag::Error));
}

TEST(Html, TheReadoutsOfEachBlockByLine) {
  const std::string page = Page(
      "\nCONNECT_IND                ID=001 #0x0001 LEN=0045     00:00:00:01\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  CIPValue                        = 0x10\n"
      "  CalledPartyNumber               = <81>5550100\n"
      "  CallingPartyNumber              = default\n"
      "  CalledPartySubaddress           = default\n"
      "  CallingPartySubaddress          = default\n"
      "  BC                              = <80 90 a3>\n");
  EXPECT_EQ(test::Inflate(test::FromBase64(ElementText(page, "class=\"readouts\""))),
            "5\t5550100 (number of unknown type, ISDN/telephony plan (E.164))\n"
            "9\tspeech, circuit mode 64 kbit/s, layer 1 G.711 A-law\n");
}

// Runs the command line on files in a scratch folder.
class Cli : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(testing::TempDir()) /
              ("capi_report_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  void Write(const char* name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  int Run(std::vector<std::string> args) {
    const std::string outPath = Path("stdout.txt"), errPath = Path("stderr.txt");
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    std::FILE* err = std::fopen(errPath.c_str(), "wb");
    const int status = RunReport(args, out, err);
    std::fclose(out);
    std::fclose(err);
    out_ = Read(outPath);
    err_ = Read(errPath);
    return status;
  }

  std::filesystem::path folder_;
  std::string out_;
  std::string err_;
};

constexpr char kRelease[] = "\r\nCAPI_RELEASE: 0x0000\r\nApplID 1\r\n";

TEST_F(Cli, WritesTheReportBesideTheFile) {
  Write("capi2032.prt", kRelease);
  EXPECT_EQ(Run({Path("capi2032.prt")}), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_, "capi-report: " + Path("capi2032.prt.html") + ": 1 record, 3 lines\n");
  const std::string page = Read(Path("capi2032.prt.html"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_FALSE(std::filesystem::exists(Path("capi2032.prt.html.part")));

  EXPECT_EQ(Run({"-o", Path("other.html"), Path("capi2032.prt")}), 0) << err_;
  EXPECT_EQ(Read(Path("other.html")), page);
}

TEST_F(Cli, JsonOnStandardOutput) {
  Write("capi2032.prt", kRelease);
  EXPECT_EQ(Run({Path("capi2032.prt"), "--json"}), 0) << err_;
  EXPECT_EQ(out_,
            "{\"records\": [\n{\"type\":\"call\",\"line\":2,\"call\":\"CAPI_RELEASE\",\"result\":0,"
            "\"values\":{\"ApplID\":\"1\"}}\n],\n\"unparsed\": [\n],\n\"problems\": [\n],\n"
            "\"connections\": [\n]}\n");
  EXPECT_FALSE(std::filesystem::exists(Path("capi2032.prt.html")));
}

TEST_F(Cli, TheProtocolItselfIsNeverTheOutput) {
  Write("capi2032.prt", kRelease);
  Write("capi2032.1.prt", kRelease);
  const std::string same = (folder_ / "." / "capi2032.prt").string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{Path("capi2032.prt"), "-o", same},
        {Path("capi2032.prt"), "--json", "-o", same},
        {Path("capi2032.prt"), Path("capi2032.1.prt"), "-o", same}}) {
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(err_, "capi-report: " + same + " is the protocol file itself; it is left as it is\n");
    EXPECT_EQ(Read(Path("capi2032.prt")), kRelease);
  }
}

TEST_F(Cli, SeveralFilesMakeOneReportBesideTheLast) {
  Write("capi2032.1.prt", kRelease);
  Write("capi2032.prt", kRelease);
  EXPECT_EQ(Run({Path("capi2032.1.prt"), Path("capi2032.prt")}), 0) << err_;
  EXPECT_EQ(out_, "capi-report: " + Path("capi2032.prt.html") + ": 2 records, 6 lines\n");
  const std::string page = Read(Path("capi2032.prt.html"));
  EXPECT_NE(page.find("<title>CAPI report: " + Path("capi2032.1.prt") + ", " +
                      Path("capi2032.prt") + "</title>"),
            std::string::npos);
  EXPECT_NE(page.find("\"files\":[[\"capi2032.1.prt\",1],[\"capi2032.prt\",4]]"),
            std::string::npos);
  // Files of one name in two folders are named by their paths.
  std::filesystem::create_directory(Path("older"));
  Write("older/capi2032.prt", kRelease);
  EXPECT_EQ(Run({Path("older/capi2032.prt"), Path("capi2032.prt"), "--json"}), 0) << err_;
  EXPECT_NE(out_.find("older/capi2032.prt\",\"line\":2"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("\"file\":\"capi2032.prt\""), std::string::npos) << out_;
}

TEST_F(Cli, BadInputNamesTheFileOnOneLine) {
  Write("empty.prt", "");
  Write("foreign.prt", "no protocol here\r\n");
  Write("mark.prt", "\xEF\xBB\xBF");
  std::filesystem::create_directory(Path("folder.prt"));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{Path("missing.prt")}, 2, "capi-report: cannot read " + Path("missing.prt") + ": "},
      {{Path("empty.prt")}, 2, "capi-report: " + Path("empty.prt") + ": no CAPI protocol records"},
      {{Path("foreign.prt"), "--json"},
       2,
       "capi-report: " + Path("foreign.prt") + ": no CAPI protocol records"},
      {{Path("mark.prt")}, 2, "capi-report: " + Path("mark.prt") + ": no CAPI protocol records"},
      {{Path("folder.prt")},
       2,
       "capi-report: " + Path("folder.prt") + ": a folder, not a protocol file\n"},
      {{}, 2, "capi-report: no protocol file given\n"},
      {{Path("empty.prt"), "--pdf"}, 2, "capi-report: unknown option --pdf\n"},
      {{Path("empty.prt"), "-o"}, 2, "capi-report: -o needs a file name\n"},
      {{Path("mark.prt"), Path("missing.prt")},
       2,
       "capi-report: cannot read " + Path("missing.prt") + ": "},
      {{Path("empty.prt"), Path("mark.prt")},
       2,
       "capi-report: " + Path("empty.prt") + ", " + Path("mark.prt") +
           ": no CAPI protocol records in them\n"},
      {{Path("foreign.prt"), (folder_ / "." / "foreign.prt").string()},
       2,
       "capi-report: " + (folder_ / "." / "foreign.prt").string() + " is given twice\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.message;
    EXPECT_TRUE(err_.starts_with(c.message)) << err_;
    EXPECT_EQ(out_, "");
  }
  for (const char* page : {"empty.prt.html", "empty.prt.html.part", "mark.prt.html"}) {
    EXPECT_FALSE(std::filesystem::exists(Path(page))) << page;
  }
}

TEST_F(Cli, OutputThatCannotBeWrittenLeavesWhatWasThere) {
  Write("capi2032.prt", kRelease);
  const std::string target = Path("no-such-folder/out.html");
  EXPECT_EQ(Run({Path("capi2032.prt"), "-o", target}), 1);
  EXPECT_TRUE(err_.starts_with("capi-report: cannot write " + target)) << err_;
  // A folder in the place of the page: written beside it, then not moved there.
  std::filesystem::create_directories(Path("taken.html/inside"));
  EXPECT_EQ(Run({Path("capi2032.prt"), "-o", Path("taken.html")}), 1);
  EXPECT_TRUE(err_.starts_with("capi-report: cannot write " + Path("taken.html") + ": ")) << err_;
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.html/inside")));
  EXPECT_FALSE(std::filesystem::exists(Path("taken.html.part")));
}

TEST_F(Cli, Help) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_TRUE(out_.starts_with("usage: capi-report FILE... [--json] [-o OUT]\n"));
}

}  // namespace
}  // namespace capi_report
