// The release's zip as a user takes it, under Wine, in a prefix whose system folders hold a
// vendor's CAPI library: unpacked into a folder whose name has a blank and a letter outside
// ASCII, capi-install install from there, a traced run through the system's CAPI library,
// capi-report on each protocol, collect, uninstall leaving the system folders as they were.
// Nothing but the zip comes from the build; the vendor's libraries and the applications
// stand in for what the user's machine has.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "capi/version.h"
#include "tests/install/wine_system.h"
#include "tests/install/zip_reader.h"
#include "tools/common/utf8.h"

namespace wine_install {

using namespace capi_zip;
namespace {

std::string Zip;  // the release's zip, from the command line

const std::string Unpacked =
    std::string(Root) + "\\Downloads f\xC3\xBCr J\xC3\xBCrgen\\capi-trace-" CAPI_VERSION_TEXT;
const std::string App = std::string(Root) + "\\app";

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = _wfopen(tool::Wide(path).c_str(), L"wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// As Windows' "Extract all" does: each entry under its name, the folders made on the way.
void Unpack(const std::vector<ZipEntry>& entries) {
  RemoveTree(Root + std::string("\\Downloads f\xC3\xBCr J\xC3\xBCrgen"));
  for (const ZipEntry& entry : entries) {
    std::string path = Unpacked + "\\" + entry.Name;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    for (std::size_t at = path.find('\\', std::strlen(Root) + 1); at != std::string::npos;
         at = path.find('\\', at + 1)) {
      MakeFolder(path.substr(0, at));
    }
    ASSERT_TRUE(WriteFile(path, entry.Contents)) << path;
  }
}

// A program of the zip, run from the folder it was unpacked into.
Ran FromZip(const std::string& program, const std::string& arguments) {
  return RunProgram("\"" + Unpacked + "\\" + program + "\" " + arguments, Unpacked);
}

// A CAPI application of the user's, which loads the system's CAPI library.
Ran Application(const std::string& built) {
  const std::string program = App + "\\" + built.substr(built.find_last_of('\\') + 1);
  Copy(built, program);
  return RunProgram("\"" + program + "\"", App);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What capi-report makes of each module's protocol after the traced run: the demo's one
// call of the 32-bit application, the four calls of the 64-bit one, no problem in either.
struct Traced {
  int Bits;
  std::vector<std::string> Json;  // parts of capi-report --json
};
const Traced Expected[] = {
    {32,
     {"\"problems\": [\n],", "\"calling\":\"0301234567\",\"called\":\"5550100\"",
      "\"outcome\":\"cleared: Reason 0x3490 (ISDN cause 16: Normal call clearing)\""}},
    {64,
     {"\"problems\": [\n],", "\"call\":\"CAPI_INSTALLED\",\"result\":0",
      "\"call\":\"CAPI_REGISTER\",\"result\":0", "\"call\":\"CAPI_RELEASE\",\"result\":0"}},
};

TEST(ReleaseZipTest, AsAUserTakesIt) {
  std::string why;
  const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadFile(Zip), why);
  ASSERT_TRUE(entries) << Zip << ": " << why;
  Unpack(*entries);
  if (HasFatalFailure()) return;

  for (const char* tool : {"capi-install", "capi-options", "capi-report", "capi-decode"}) {
    const Ran version = FromZip(std::string("win32\\") + tool + ".exe", "--version");
    EXPECT_EQ(version.Out, std::string(tool) + " " CAPI_VERSION_TEXT "\n") << version.Err;
  }

  ArrangeSystemFolders();
  const auto before = SnapshotSystem();

  const Ran installed = FromZip("win32\\capi-install.exe", "install");
  ASSERT_EQ(installed.Status, 0u) << installed.Out << installed.Err;
  const Ran status = FromZip("win32\\capi-install.exe", "status");
  EXPECT_TRUE(status.Out.starts_with("capi-install " CAPI_VERSION_TEXT "\n")) << status.Out;
  for (const Slot& slot : Slots()) {
    EXPECT_TRUE(Has(status.Out, ": traced\n  CAPI20" + std::to_string(slot.Bits) +
                                    ".DLL      trace module " CAPI_VERSION_TEXT
                                    ", Halvyn: TraceAll=1 TraceData=1 CloseProt=1 "
                                    "TraceContext=0 ProtLimit=0\n"))
        << status.Out;
  }

  MakeFolder(App);
  const Ran demo = Application(Built.Demo);
  EXPECT_EQ(demo.Status, 0u) << demo.Out << demo.Err;
  if (SixtyFourBit()) {
    const Ran calls = Application(Built.Calls64);
    EXPECT_EQ(calls.Status, 0u) << calls.Out << calls.Err;
  }

  for (const Slot& slot : Slots()) {
    const Traced& expected = Expected[slot.Bits == 64];
    SCOPED_TRACE(slot.Protocol);
    const Ran json = FromZip("win32\\capi-report.exe", slot.Protocol + " --json");
    EXPECT_EQ(json.Status, 0u) << json.Err;
    for (const std::string& part : expected.Json) EXPECT_TRUE(Has(json.Out, part)) << part;
    const std::string page = Unpacked + "\\report" + std::to_string(slot.Bits) + ".html";
    const Ran report = FromZip("win32\\capi-report.exe", slot.Protocol + " -o \"" + page + "\"");
    EXPECT_EQ(report.Status, 0u) << report.Err;
    EXPECT_TRUE(ReadFile(page).starts_with("<!DOCTYPE html>")) << page;
  }

  const std::string support = Unpacked + "\\support.zip";
  const Ran collected = FromZip("win32\\capi-install.exe", "collect \"" + support + "\"");
  EXPECT_EQ(collected.Status, 0u) << collected.Err;
  const std::optional<std::vector<ZipEntry>> collection = ReadZip(ReadFile(support), why);
  ASSERT_TRUE(collection) << why;
  std::map<std::string, std::string> files;
  for (const ZipEntry& entry : *collection) files[entry.Name] = entry.Contents;
  EXPECT_TRUE(files["system.txt"].starts_with("capi-install " CAPI_VERSION_TEXT ", "));
  EXPECT_TRUE(Has(files["status.txt"], "trace module " CAPI_VERSION_TEXT ", Halvyn"));
  const std::string& protocol = files["capi2032.prt"];
  EXPECT_TRUE(Has(protocol, "\r\nCONNECT_IND ")) << protocol;
  EXPECT_FALSE(Has(protocol, "0301234567")) << "the calling number is redacted";
  EXPECT_EQ(files.count("capi2064.prt"), SixtyFourBit() ? 1u : 0u);

  const Ran uninstalled = FromZip("win32\\capi-install.exe", "uninstall");
  EXPECT_EQ(uninstalled.Status, 0u) << uninstalled.Err;
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

}  // namespace
}  // namespace wine_install

int main(int argc, char** argv) {
  using namespace wine_install;
  testing::InitGoogleTest(&argc, argv);
  std::map<std::string, std::string*> named = {{"--zip", &Zip},
                                               {"--vendor32", &Built.Vendor32},
                                               {"--vendor64", &Built.Vendor64},
                                               {"--demo", &Built.Demo},
                                               {"--calls64", &Built.Calls64}};
  if (!TakeArguments(argc, argv, named)) return 2;
  RemoveTree(Root);
  MakeFolder(Root);
  const int status = RUN_ALL_TESTS();
  ArrangeSystemFolders(false);
  RemoveTree(Root);
  return status;
}
