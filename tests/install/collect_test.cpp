// capi-install collect on a fake Windows: the zip holds both modules' protocol files with
// their rotated ones, redacted with one set of stand-ins (or as written with --raw), what
// status shows and the Windows version; a protocol that cannot be read leaves no zip.
#include <gtest/gtest.h>

#include "tests/install/fake_machine.h"
#include "tests/install/zip_reader.h"

namespace capi_install {

using capi_zip::ReadZip;
using capi_zip::ZipEntry;

namespace {

const std::string Zip = "C:\\support.zip";

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::string Block(const std::string& called) {
  return "\r\nCONNECT_IND                ID=001 #0x0001 LEN=0030     00:24:55:82\r\n"
         "  CalledPartyNumber               = <81>" +
         called + "\r\n";
}

class CollectTest : public testing::Test {
 protected:
  void SetUp() override {
    machine.InstallBoth();
    // The older file first: the numbers get their stand-ins in the order of time.
    machine.System.Put("c:\\capi2032.1.prt", Text(Block("5550100")));
    machine.System.Put("c:\\capi2032.prt", Text(Block("5550199") + Block("5550100")));
    machine.System.Put("c:\\capi2064.prt", Text(Block("5550199")));
  }

  std::vector<ZipEntry> Collected(const std::vector<std::string>& arguments) {
    const CommandRun run = machine.Run(arguments);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    out = run.Out;
    const Bytes zip = machine.System.Contents(Zip);
    std::string why;
    const auto entries = ReadZip(std::string(zip.begin(), zip.end()), why);
    EXPECT_TRUE(entries.has_value()) << why;
    return entries.value_or(std::vector<ZipEntry>{});
  }

  static std::vector<std::string> Names(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) names.push_back(entry.Name);
    return names;
  }

  FakeMachine machine;
  std::string out;
};

TEST_F(CollectTest, RedactsEveryProtocolWithOneSetOfStandIns) {
  const std::vector<ZipEntry> entries = Collected({"collect", Zip});
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"capi2032.1.prt", "capi2032.prt",
                                                      "capi2064.prt", "status.txt", "system.txt"}));
  EXPECT_EQ(entries[0].Contents, Block("0000001"));
  EXPECT_EQ(entries[1].Contents, Block("0000002") + Block("0000001"));
  EXPECT_EQ(entries[2].Contents, Block("0000002"));
  std::string status = machine.Run({"status"}).Out, crlf;
  for (char c : status) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(entries[3].Contents, crlf);
  EXPECT_NE(entries[4].Contents.find("Windows 10.0.19045.3803 (Windows 10 Pro 22H2), 64-bit\r\n"),
            std::string::npos)
      << entries[4].Contents;
  EXPECT_NE(entries[4].Contents.find("The protocols are redacted: "), std::string::npos);
  const std::string block = std::to_string(Block("5550100").size());
  EXPECT_EQ(out, "C:\\support.zip: c:\\capi2032.1.prt (" + block + " bytes), c:\\capi2032.prt (" +
                     std::to_string(2 * Block("5550100").size()) + " bytes), c:\\capi2064.prt (" +
                     block +
                     " bytes), redacted; status.txt, what capi-install status shows; system.txt, "
                     "the Windows version\n");
}

TEST_F(CollectTest, KeepsTheProtocolsAsWrittenWithRaw) {
  const std::vector<ZipEntry> entries = Collected({"collect", "--raw", Zip});
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1].Contents, Block("5550199") + Block("5550100"));
  EXPECT_NE(entries[4].Contents.find("as the modules wrote them (--raw)"), std::string::npos);
}

TEST_F(CollectTest, WithoutProtocolFilesHoldsTheRest) {
  for (const char* path : {"c:\\capi2032.1.prt", "c:\\capi2032.prt", "c:\\capi2064.prt"}) {
    machine.System.Remove(path);
  }
  EXPECT_EQ(Names(Collected({"collect", Zip})),
            (std::vector<std::string>{"status.txt", "system.txt"}));
  EXPECT_TRUE(out.starts_with("C:\\support.zip: no protocol file; ")) << out;
}

struct Refusal {
  const char* Name;
  std::vector<std::string> Arguments;
  bool Administrator;
  int Status;
  std::string Err;
};

class CollectRefusalTest : public CollectTest, public testing::WithParamInterface<Refusal> {};

TEST_P(CollectRefusalTest, WritesNoZip) {
  machine.System.Unreadable.insert("c:\\capi2064.prt");
  machine.System.Administrator = GetParam().Administrator;
  const CommandRun run = machine.Run(GetParam().Arguments);
  EXPECT_EQ(run.Status, GetParam().Status);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, GetParam().Err);
  EXPECT_FALSE(machine.System.Exists(Zip));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectRefusalTest,
    testing::Values(
        Refusal{"AProtocolThatCannotBeRead",
                {"collect", Zip},
                true,
                1,
                "capi-install: c:\\capi2064.prt: cannot read it: access denied; C:\\support.zip "
                "is not written\n"},
        Refusal{"AndNoAdministrator",
                {"collect", Zip},
                false,
                1,
                "capi-install: c:\\capi2064.prt: cannot read it: access denied (run capi-install "
                "from a command prompt opened with \"Run as administrator\"); C:\\support.zip is "
                "not written\n"},
        Refusal{"AFolderThatIsNotThere",
                {"collect", "C:\\nowhere\\support.zip"},
                true,
                1,
                "capi-install: C:\\nowhere\\support.zip: cannot write it: no folder\n"},
        Refusal{"NoZipNamed",
                {"collect", "--raw"},
                true,
                2,
                "capi-install: collect takes the name of the zip file to write\nTry: "
                "capi-install --help\n"},
        Refusal{"ANameNotOfAZip",
                {"collect", "c:\\capi2032.prt"},
                true,
                2,
                "capi-install: collect writes a zip file: its name ends in .zip\nTry: "
                "capi-install --help\n"},
        Refusal{"TwoZipsNamed",
                {"collect", Zip, "other.zip"},
                true,
                2,
                "capi-install: unexpected argument \"other.zip\"\nTry: capi-install --help\n"}),
    [](const testing::TestParamInfo<Refusal>& tested) { return std::string(tested.param.Name); });

}  // namespace

}  // namespace capi_install
