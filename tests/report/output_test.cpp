// The JSON and HTML output and the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/report/report_test_support.h"
#include "tools/capi-report/html_report.h"
#include "tools/capi-report/report_cli.h"
#include "tools/capi-report/report_model.h"

namespace capi_report {
namespace {

TEST(Json, RecordsAndUnparsedLines) {
  const Protocol p = test::Parse(
      "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 2048\nmaxLogicalConnection 2\n"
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
      "\nCAPI_INSTALLED: ");
  EXPECT_EQ(test::Json(p),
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
            "{\"type\":\"call\",\"line\":20,\"call\":\"CAPI_INSTALLED\",\"result\":null,\"values\":"
            "{},\"incomplete\":true}\n"
            "],\n\"unparsed\": [\n"
            "{\"line\":8,\"text\":\"a \\\"quoted\\\" \\\\ line\"}\n"
            "]}\n");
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
  const Protocol p = test::Parse(text);
  std::string page;
  {
    TextSink sink(&page);
    WriteHtmlReport(p, BuildReportModel(p), "c:\\capi2032.prt <&>", sink);
  }
  return page;
}

TEST(Html, SelfContainedAndInert) {
  const std::string page = Page(
      "</script><script>alert(1)</script> M\xfcller\n"
      "\nCAPI_RELEASE: 0x1101\nApplID 7\n"
      "\nDISCONNECT_IND             ID=007 #0x0007 LEN=0014     00:24:19:87\n"
      "  Controller/PLCI/NCCI            = 0x101\n"
      "  Reason                          = 0x34a2\n");
  // Nothing is fetched: no URL, no external script, style or image.
  EXPECT_EQ(page.find("http:"), std::string::npos);
  EXPECT_EQ(page.find("https:"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  // UTF-8 throughout, the Latin-1 byte of the foreign line included.
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (static_cast<unsigned char>(page[i]) < 0x80) continue;
    const std::size_t n = Utf8Length(page, i);
    ASSERT_NE(n, 0u) << "at " << i;
    i += n - 1;
  }
  EXPECT_NE(page.find("M\xc3\xbcller</code>"), std::string::npos);
  // The foreign line cannot close the data element early.
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  const std::size_t data = page.find("<script type=\"application/json\" id=\"report-data\">");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(page.find("</script>", data), page.find("</script>\n<script>\n", data));
  EXPECT_NE(page.find("<title>CAPI report: c:\\capi2032.prt &lt;&amp;&gt;</title>"),
            std::string::npos);
  // The summary names the problems and links them to their entries (0 is the
  // foreign line, 1 the call, 2 the message).
  EXPECT_NE(page.find("data-entry=\"1\">line 3</a> CAPI_RELEASE: 0x1101 (Illegal application "
                      "number)"),
            std::string::npos);
  EXPECT_NE(page.find("data-entry=\"2\">line 6</a> DISCONNECT_IND Reason 0x34A2 (ISDN cause 34: "
                      "No circuit/channel available)"),
            std::string::npos);
  EXPECT_NE(page.find("<code>0x34A2</code></td><td>ISDN cause 34: No circuit/channel "
                      "available</td>"),
            std::string::npos);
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
  EXPECT_NE(out_.find("1 records"), std::string::npos) << out_;
  const std::string page = Read(Path("capi2032.prt.html"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(page.ends_with("</html>\n"));

  EXPECT_EQ(Run({"-o", Path("other.html"), Path("capi2032.prt")}), 0) << err_;
  EXPECT_EQ(Read(Path("other.html")), page);
}

TEST_F(Cli, JsonOnStandardOutput) {
  Write("capi2032.prt", kRelease);
  EXPECT_EQ(Run({Path("capi2032.prt"), "--json"}), 0) << err_;
  EXPECT_EQ(out_,
            "{\"records\": [\n{\"type\":\"call\",\"line\":2,\"call\":\"CAPI_RELEASE\",\"result\":0,"
            "\"values\":{\"ApplID\":\"1\"}}\n],\n\"unparsed\": [\n]}\n");
  EXPECT_FALSE(std::filesystem::exists(Path("capi2032.prt.html")));
}

TEST_F(Cli, BadInputNamesTheFileOnOneLine) {
  Write("empty.prt", "");
  Write("foreign.prt", "no protocol here\r\n");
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
      {{}, 2, "capi-report: no protocol file given\n"},
      {{Path("empty.prt"), "--pdf"}, 2, "capi-report: unknown option --pdf\n"},
      {{Path("empty.prt"), "-o"}, 2, "capi-report: -o needs a file name\n"},
      {{Path("a"), Path("b")}, 2, "capi-report: one protocol file only\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.message;
    EXPECT_TRUE(err_.starts_with(c.message)) << err_;
    EXPECT_EQ(out_, "");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("empty.prt.html")));
}

TEST_F(Cli, UnwritableOutput) {
  Write("capi2032.prt", kRelease);
  const std::string target = Path("no-such-folder/out.html");
  EXPECT_EQ(Run({Path("capi2032.prt"), "-o", target}), 1);
  EXPECT_TRUE(err_.starts_with("capi-report: cannot write " + target)) << err_;
}

TEST_F(Cli, Help) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_TRUE(out_.starts_with("usage: capi-report FILE [--json] [-o OUT]\n"));
}

}  // namespace
}  // namespace capi_report
