// capi-install as a user runs it, under Wine, in a 32-bit or a 64-bit prefix whose system
// folders hold a vendor's CAPI library: install, a traced run, uninstall leaving every file
// of the system folders as it was; each refusal; the copy beside one application, which
// forwards to the system's library or, with the trace module installed, to its original;
// the protocol file from install to collect, and the access list it is given.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h:
#include <sddl.h>

#include <functional>
#include <map>
#include <sstream>

#include "capi/version.h"
#include "tests/install/wine_system.h"
#include "tests/install/zip_reader.h"
#include "tools/capi-install/access_list_win32.h"
#include "tools/capi-install/protocol_access.h"
#include "tools/common/utf8.h"

namespace wine_install {

using namespace capi_install;
using namespace capi_zip;
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::string App = std::string(Root) + "\\app";

// What the demo application's call leaves in the protocol: each call and message of it.
const char* const DemoRecords[] = {
    "\r\nCAPI_REGISTER: 0x0000\r\n",
    "\r\nCAPI_RELEASE: 0x0000\r\n",
    "\r\nLISTEN_REQ ",
    "\r\nCONNECT_IND ",
    "\r\nCONNECT_RESP ",
    "\r\nCONNECT_B3_ACTIVE_IND ",
    "\r\nDATA_B3_IND ",
    "\r\nDATA_B3_REQ ",
    "\r\nDISCONNECT_IND ",
};

class WineInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ArrangeSystemFolders();
    RemoveTree(App);
    CreateDirectoryA(App.c_str(), nullptr);
  }

  static const Slot& Slot32() { return Slots().front(); }
  static std::string Rotated(const Slot& slot) {
    return slot.Protocol.substr(0, slot.Protocol.size() - 4) + ".1.prt";
  }

  // The demo application, run from FOLDER, plays its call through whatever CAPI2032.DLL it
  // finds there or in the system folder.
  static Ran Demo(const std::string& folder) {
    Copy(Built.Demo, folder + "\\capi_demo.exe");
    return RunProgram("\"" + folder + "\\capi_demo.exe\"", folder);
  }

  static void ExpectEveryDemoRecordOnce(const std::string& protocol) {
    for (const char* record : DemoRecords) {
      EXPECT_EQ(Count(protocol, record), 1u) << record << "\n" << protocol;
    }
  }
};

TEST_F(WineInstallTest, InstallTraceUninstallLeavesTheSystemFoldersAsTheyWere) {
  const auto before = SnapshotSystem();
  const Ran original = Demo(Root);
  EXPECT_EQ(original.Status, 0u) << original.Out << original.Err;
  EXPECT_FALSE(Exists(Slot32().Protocol));

  const Ran installed = Install("install");
  ASSERT_EQ(installed.Status, 0u) << installed.Err;
  EXPECT_EQ(installed.Err, "");
  EXPECT_EQ(Lines(installed.Out).size(), Slots().size()) << installed.Out;
  for (const Slot& slot : Slots()) {
    EXPECT_EQ(ReadFile(slot.Original), ReadFile(slot.Vendor)) << slot.Original;
  }
  EXPECT_EQ(ReadFile(Slot32().Library), ReadFile(Built.Module32));

  const Ran traced = Demo(Root);
  EXPECT_EQ(traced.Status, 0u) << traced.Out << traced.Err;
  const std::string protocol = ReadFile(Slot32().Protocol);
  ExpectEveryDemoRecordOnce(protocol);

  const Ran status = Install("status");
  EXPECT_EQ(status.Status, 0u);
  EXPECT_NE(
      status.Out.find(": traced\n  CAPI2032.DLL      trace module " CAPI_VERSION_TEXT ", Halvyn: "
                      "TraceAll=1 TraceData=1 CloseProt=1 TraceContext=0 ProtLimit=0\n"
                      "  C2032ORG.DLL      CAPI library 2.0.3.4, Simulated CAPI Vendor\n"
                      "  c:\\capi2032.prt   " +
                      std::to_string(protocol.size()) +
                      " bytes; access lists are not kept here (Wine): every application can "
                      "append to it\n"),
      std::string::npos)
      << status.Out;

  const Ran uninstalled = Install("uninstall");
  EXPECT_EQ(uninstalled.Status, 0u) << uninstalled.Err;
  EXPECT_EQ(uninstalled.Err, "");
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
  const Ran untraced = Demo(Root);
  EXPECT_EQ(untraced.Status, 0u) << untraced.Out << untraced.Err;
  EXPECT_EQ(ReadFile(Slot32().Protocol), protocol);
}

TEST_F(WineInstallTest, TheInstalledModuleHasTheOptionsCapiOptionsWouldSet) {
  const std::string expected = App + "\\expected.dll";
  Copy(Built.Module32, expected);
  const Ran set =
      RunProgram("\"" + Built.Options + "\" \"" + expected + "\" TraceAll=0 CloseProt=0");
  ASSERT_EQ(set.Status, 0u) << set.Err;
  const Ran installed = Install("install --32 traceall=0 CloseProt=0");
  ASSERT_EQ(installed.Status, 0u) << installed.Err;
  EXPECT_EQ(ReadFile(Slot32().Library), ReadFile(expected));
  const Ran status = Install("status");
  EXPECT_NE(
      status.Out.find("Halvyn: TraceAll=0 TraceData=1 CloseProt=0 TraceContext=0 ProtLimit=0\n"),
      std::string::npos)
      << status.Out;
}

TEST_F(WineInstallTest, StatusReadsEachLibrarysVersionResource) {
  Ran status = Install("status");
  EXPECT_EQ(status.Status, 0u);
  for (const Slot& slot : Slots()) {
    EXPECT_NE(status.Out.find(std::string(slot.Bits == 32 ? "  CAPI2032.DLL" : "  CAPI2064.DLL") +
                              "      CAPI library 2.0.3.4, Simulated CAPI Vendor\n"),
              std::string::npos)
        << status.Out;
  }
  Copy(Built.Plain32, Slot32().Library);
  status = Install("status");
  EXPECT_NE(status.Out.find(": not traced\n  CAPI2032.DLL      CAPI library without version "
                            "information\n  C2032ORG.DLL      none\n  c:\\capi2032.prt   none\n"),
            std::string::npos)
      << status.Out;
  EXPECT_EQ(status.Out.find("64-bit") != std::string::npos, SixtyFourBit()) << status.Out;
}

// Missing rights and files in use, with the tests run as root: Wine starts a program with an
// administrator's elevated token whoever runs it, so capi-install is started here with that
// administrator's limited token (a prompt not opened with "Run as administrator") or with a
// token whose Administrators group serves only for denying. A file is in use while another
// process has it loaded or holds it open sharing only reading: Windows, and Wine, then
// refuse to open it for writing, and that is capi-install's check.
struct Refusal {
  const char* Name;
  // Arranges the case; what it returns holds files for the time of the command.
  std::function<std::vector<std::unique_ptr<Holder>>()> Arrange;
  std::string Arguments;
  Rights As;
  std::vector<std::string> Expected;  // a part of each line of the error output, in order
};

std::vector<std::unique_ptr<Holder>> Nothing() {
  return {};
}

std::vector<std::unique_ptr<Holder>> Installed() {
  const Ran installed = Install("install --32");
  EXPECT_EQ(installed.Status, 0u) << installed.Err;
  return {};
}

std::vector<std::unique_ptr<Holder>> Held(const std::string& mode, const std::string& path) {
  std::vector<std::unique_ptr<Holder>> held;
  held.push_back(std::make_unique<Holder>(mode, path));
  EXPECT_TRUE(held.back()->Holding()) << mode << " " << path;
  return held;
}

const std::string Library32 = "\\CAPI2032.DLL";

class RefusalTest : public WineInstallTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, NamesTheFileInOneLineAndChangesNothing) {
  const Refusal& refusal = GetParam();
  const std::vector<std::unique_ptr<Holder>> held = refusal.Arrange();
  const auto before = SnapshotSystem();
  const Ran ran = Install(refusal.Arguments, refusal.As);
  EXPECT_EQ(ran.Status, 1u);
  EXPECT_EQ(ran.Out, "");
  const std::vector<std::string> lines = Lines(ran.Err);
  ASSERT_EQ(lines.size(), refusal.Expected.size()) << ran.Err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(refusal.Expected[i]), std::string::npos) << lines[i];
    EXPECT_TRUE(lines[i].ends_with("; nothing changed")) << lines[i];
  }
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

const std::string& Folder32() {
  return Slots().front().Folder;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(Refusal{"FromAPromptNotRunAsAdministrator",
                            Nothing,
                            "install",
                            Rights::Limited,
                            {"CAPI2032.DLL: changing it needs administrator rights"}},
                    Refusal{"WithAdministratorsOnlyForDenying",
                            Installed,
                            "uninstall",
                            Rights::AdministratorsDenied,
                            {"CAPI2032.DLL: changing it needs administrator rights"}},
                    Refusal{"TheLibraryLoadedByARunningProgram",
                            [] { return Held("load", Folder32() + Library32); },
                            "install --32",
                            Rights::Elevated,
                            {Library32 + ": in use by a running program"}},
                    Refusal{"TheLibraryHeldOpen",
                            [] { return Held("open", Folder32() + Library32); },
                            "install --32",
                            Rights::Elevated,
                            {Library32 + ": in use by a running program"}},
                    Refusal{"TheTraceModuleInUse",
                            [] {
                              Installed();
                              return Held("load", Folder32() + Library32);
                            },
                            "uninstall --32",
                            Rights::Elevated,
                            {Library32 + ": in use by a running program",
                             "\\C2032ORG.DLL: in use by a running program"}},
                    Refusal{"NoOriginal",
                            [] {
                              RemoveAll(Folder32(), "CAPI2032.DLL");
                              return Nothing();
                            },
                            "install --32",
                            Rights::Elevated,
                            {Library32 + ": missing: there is no CAPI library to trace"}},
                    Refusal{"TheOriginalIsAlreadyTheTraceModule",
                            [] {
                              Copy(Built.Module32, Folder32() + Library32);
                              return Nothing();
                            },
                            "install --32",
                            Rights::Elevated,
                            {Library32 +
                             ": is already the trace module, and no original C2032ORG.DLL"}},
                    Refusal{"InstallOverAnInstall",
                            Installed,
                            "install --32",
                            Rights::Elevated,
                            {Library32 + ": the trace module is already installed"}},
                    Refusal{"UninstallWithoutAnInstall",
                            Nothing,
                            "uninstall --32",
                            Rights::Elevated,
                            {Library32 + ": the trace module is not installed"}},
                    Refusal{"AnotherC2032OrgBesideTheLibrary",
                            [] {
                              Copy(Built.Plain32, Folder32() + "\\C2032ORG.DLL");
                              return Nothing();
                            },
                            "install --32",
                            Rights::Elevated,
                            {"\\C2032ORG.DLL: is there already"}}),
    [](const testing::TestParamInfo<Refusal>& tested) { return tested.param.Name; });

TEST_F(WineInstallTest, The64BitModuleWhereThereIsNone) {
  const auto before = SnapshotSystem();
  if (!SixtyFourBit()) {
    const Ran ran = Install("install --64");
    EXPECT_EQ(ran.Status, 1u);
    EXPECT_EQ(ran.Err,
              "capi-install: --64: this Windows has no 64-bit system folder; nothing changed\n");
  } else {
    // A distribution without its win64 folder.
    const std::string aside = Dist64() + ".aside";
    ASSERT_TRUE(MoveFileA(Dist64().c_str(), aside.c_str()));
    const Ran ran = Install("install");
    MoveFileA(aside.c_str(), Dist64().c_str());
    EXPECT_EQ(ran.Status, 1u);
    EXPECT_EQ(ran.Err, "capi-install: " + Dist32() +
                           "\\CAPI2064.dll: missing: capi-install takes the 64-bit trace module "
                           "from beside itself or from " +
                           Dist64() +
                           "\\CAPI2064.dll; capi-install install --32 installs the module that "
                           "is there; nothing changed\n");
  }
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

TEST_F(WineInstallTest, TheCopyBesideAProgramLeavesTheSystemFoldersAlone) {
  const auto before = SnapshotSystem();
  Copy(Built.Demo, App + "\\capi_demo.exe");
  if (SixtyFourBit()) Copy(Built.Calls64, App + "\\capi_calls64.exe");
  const Ran ran = Install("app " + App);
  ASSERT_EQ(ran.Status, 0u) << ran.Err;
  EXPECT_EQ(ReadFile(App + "\\CAPI2032.dll"), ReadFile(Built.Module32));
  EXPECT_NE(ran.Out.find("  To remove it:\n    del " + App + "\\CAPI2032.dll\n"), std::string::npos)
      << ran.Out;
  EXPECT_EQ(Exists(App + "\\CAPI2064.dll"), SixtyFourBit());
  if (SixtyFourBit()) {
    EXPECT_EQ(ReadFile(App + "\\CAPI2064.dll"), ReadFile(Built.Module64));
  }
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

// A folder named outside the ANSI code page: "Ω", beside "O", which is what Windows' best-fit
// mapping makes of it. capi-install from the one takes the module beside itself, not the
// one beside the other; capi-options changes the file named, not its neighbour; and the
// names come out in UTF-8 when the output is a file.
TEST_F(WineInstallTest, NamesOutsideTheCodePageAreNeverTakenForOthers) {
  const std::string omega = std::string(Root) + "\\\u03a9";
  const std::string o = std::string(Root) + "\\O";
  for (const std::string& folder : {omega, o}) MakeFolder(folder);
  Copy(Built.Tool, omega + "\\capi-install.exe");
  Copy(Built.Module32, omega + "\\CAPI2032.dll");
  Copy(Built.Plain32, o + "\\CAPI2032.dll");
  const std::string app = App + "\\Faxger\u00e4t \u03a9";
  MakeFolder(app);
  Copy(Built.Demo, app + "\\capi_demo.exe");
  const Ran copied = RunProgram("\"" + omega + "\\capi-install.exe\" app \"" + app + "\"", Root);
  EXPECT_EQ(copied.Status, 0u) << copied.Err;
  EXPECT_EQ(ReadFile(app + "\\CAPI2032.dll"), ReadFile(Built.Module32));
  EXPECT_NE(copied.Out.find("32-bit: " + app + "\\CAPI2032.dll is the trace module"),
            std::string::npos)
      << copied.Out;

  const Ran set =
      RunProgram("\"" + Built.Options + "\" \"" + omega + "\\CAPI2032.dll\" TraceAll=0");
  EXPECT_EQ(set.Status, 0u) << set.Err;
  EXPECT_NE(set.Out.find("TraceAll=0 (byte 0x00)"), std::string::npos) << set.Out;
  EXPECT_NE(ReadFile(omega + "\\CAPI2032.dll"), ReadFile(Built.Module32));
  EXPECT_EQ(ReadFile(o + "\\CAPI2032.dll"), ReadFile(Built.Plain32));
  RemoveTree(omega);
  RemoveTree(o);
}

// The command that capi-install app prints for the options, run as printed by cmd with a
// value in the place of NAME=VALUE: the copy in a folder with blanks gets the option.
TEST_F(WineInstallTest, TheOptionsCommandItPrintsRunsAsPrinted) {
  const std::string app = App + "\\My Fax (x86)";
  MakeFolder(app);
  Copy(Built.Demo, app + "\\capi_demo.exe");
  Copy(Built.Options, Dist32() + "\\capi-options.exe");
  const Ran copied = Install("app \"" + app + "\"");
  ASSERT_EQ(copied.Status, 0u) << copied.Err;
  const std::string intro = "  To set its options:\n    ";
  const std::size_t at = copied.Out.find(intro);
  ASSERT_NE(at, std::string::npos) << copied.Out;
  std::string command = copied.Out.substr(at + intro.size());
  command = command.substr(0, command.find('\n'));
  ASSERT_TRUE(command.ends_with(" NAME=VALUE")) << command;
  command.replace(command.size() - 10, 10, "TraceData=2");
  const Ran set = RunProgram("cmd /c " + command);
  EXPECT_EQ(set.Status, 0u) << command << "\n" << set.Out << set.Err;
  EXPECT_NE(set.Out.find("TraceData=2 (byte 0x02)"), std::string::npos) << set.Out;
  DeleteFileA((Dist32() + "\\capi-options.exe").c_str());
}

// The access list that install gives the protocol file, made an ACL by the system's own
// functions, read back from a security descriptor, and as the system writes it in SDDL. Wine
// keeps no list on a file (it makes a Unix mode of it), so the list goes no further here.
TEST(AccessListTest, TheProtocolsListReadsBackAsWritten) {
  OwnedAcl acl;
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_EQ(Describe(ProtocolAccess(), acl, descriptor), 0u);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &dacl, &defaulted));
  EXPECT_EQ(ListOf(dacl), ProtocolAccess());
  EXPECT_TRUE(StandardUsersAppend(ListOf(dacl)));
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      &descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  EXPECT_EQ(tool::Utf8(text), "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x120084;;;BU)");
  LocalFree(text);
  // A denial, an entry for what is made inside, and the open list.
  const AccessList others{false,
                          {{false, sid::kEveryone, rights::kAppendData, true},
                           {true, "S-1-5-21-1-2-3-1001", rights::kFileAll}}};
  ASSERT_EQ(Describe(others, acl, descriptor), 0u);
  ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &dacl, &defaulted));
  EXPECT_EQ(ListOf(dacl), others);
  ASSERT_EQ(Describe(AccessList{true, {}}, acl, descriptor), 0u);
  ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &dacl, &defaulted));
  EXPECT_EQ(ListOf(dacl), (AccessList{true, {}}));
}

// The protocol file for every account, made by install before any application runs; fresh
// empties it in place; collect puts it into the zip, redacted, or as written with --raw.
TEST_F(WineInstallTest, TheProtocolFromInstallToCollect) {
  const Ran installed = Install("install --32");
  ASSERT_EQ(installed.Status, 0u) << installed.Err;
  EXPECT_NE(installed.Out.find("(made, empty; access lists are not kept here (Wine): every "
                               "application can append to it)"),
            std::string::npos)
      << installed.Out;
  EXPECT_TRUE(Exists(Slot32().Protocol));
  EXPECT_EQ(ReadFile(Slot32().Protocol), "");
  ASSERT_EQ(Demo(Root).Status, 0u);
  const std::string protocol = ReadFile(Slot32().Protocol);
  ExpectEveryDemoRecordOnce(protocol);
  Copy(Slot32().Protocol, Rotated(Slot32()));

  const std::string zip = App + "\\support.zip";
  for (const bool raw : {false, true}) {
    const Ran collected = Install("collect " + zip + (raw ? " --raw" : ""));
    ASSERT_EQ(collected.Status, 0u) << collected.Err;
    std::string why;
    const auto entries = ReadZip(ReadFile(zip), why);
    ASSERT_TRUE(entries.has_value()) << why;
    std::map<std::string, std::string> files;
    for (const ZipEntry& entry : *entries) files[entry.Name] = entry.Contents;
    EXPECT_EQ(files.count("status.txt") + files.count("system.txt"), 2u);
    for (const char* name : {"capi2032.1.prt", "capi2032.prt"}) {
      const std::string& collectedProtocol = files[name];
      EXPECT_EQ(collectedProtocol == protocol, raw) << name;
      EXPECT_EQ(collectedProtocol.find("0301234567") == std::string::npos, !raw) << name;
      if (!raw) ExpectEveryDemoRecordOnce(collectedProtocol);
    }
  }

  const Ran fresh = Install("fresh --32");
  EXPECT_EQ(fresh.Status, 0u) << fresh.Err;
  EXPECT_EQ(ReadFile(Slot32().Protocol), "");
  EXPECT_FALSE(Exists(Rotated(Slot32())));
  ASSERT_EQ(Demo(Root).Status, 0u);
  ExpectEveryDemoRecordOnce(ReadFile(Slot32().Protocol));
  ASSERT_EQ(Install("uninstall").Status, 0u);
}

// These need the real 64-bit trace module; until it is built they are skipped.
class Wine64Test : public WineInstallTest {
 protected:
  void SetUp() override {
    if (!SixtyFourBit()) GTEST_SKIP() << "a 32-bit prefix";
    WineInstallTest::SetUp();
  }
  static const Slot& Slot64() { return Slots().back(); }
  static Ran Calls(const std::string& folder) {
    Copy(Built.Calls64, folder + "\\capi_calls64.exe");
    return RunProgram("\"" + folder + "\\capi_calls64.exe\"", folder);
  }
};

const char* const CallRecords[] = {"\r\nCAPI_INSTALLED: TRUE\r\n",
                                   "\r\nCAPI_GET_MANUFACTURER: 0x0000\r\n",
                                   "\r\nCAPI_REGISTER: 0x0000\r\n", "\r\nCAPI_RELEASE: 0x0000\r\n"};

TEST_F(Wine64Test, InstallTraceUninstall) {
  const auto before = SnapshotSystem();
  ASSERT_EQ(Install("install --64").Status, 0u);
  const Ran traced = Calls(Root);
  EXPECT_EQ(traced.Status, 0u) << traced.Out;
  const std::string protocol = ReadFile(Slot64().Protocol);
  for (const char* record : CallRecords) EXPECT_EQ(Count(protocol, record), 1u) << protocol;
  const Ran status = Install("status");
  EXPECT_NE(status.Out.find("64-bit CAPI in C:\\windows\\System32: traced\n"
                            "  CAPI2064.DLL      trace module "),
            std::string::npos)
      << status.Out;
  EXPECT_NE(status.Out.find("  c:\\capi2064.prt   " + std::to_string(protocol.size()) + " bytes; "),
            std::string::npos)
      << status.Out;
  ASSERT_EQ(Install("uninstall").Status, 0u);
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

// The copy of the trace module that `capi-install app` puts beside a program, for a
// program of each width: the 32-bit demo application, which plays a whole call, and the
// 64-bit one, which makes four calls.
struct Width {
  const char* Name;
  int Bits;
};

class AppLocalTest : public WineInstallTest, public testing::WithParamInterface<Width> {
 protected:
  void SetUp() override {
    if (GetParam().Bits == 64 && !SixtyFourBit()) GTEST_SKIP() << "a 32-bit prefix";
    WineInstallTest::SetUp();
  }
  static bool Wide() { return GetParam().Bits == 64; }
  static const Slot& System() { return Wide() ? Slots().back() : Slots().front(); }
  static const std::string& Module() { return Wide() ? Built.Module64 : Built.Module32; }
  static std::string Name() { return Wide() ? "CAPI2064" : "CAPI2032"; }
  static std::string Program() { return App + (Wide() ? "\\capi_calls64.exe" : "\\capi_demo.exe"); }

  // The program in the application's folder and the copy beside it.
  static void Arrange() {
    Copy(Wide() ? Built.Calls64 : Built.Demo, Program());
    const Ran copied = Install("app " + App);
    ASSERT_EQ(copied.Status, 0u) << copied.Err;
    ASSERT_EQ(ReadFile(App + "\\" + Name() + ".dll"), ReadFile(Module()));
  }
  static Ran Traced() { return RunProgram("\"" + Program() + "\"", App); }
  static void ExpectEveryRecordOnce() {
    const std::string protocol = ReadFile(System().Protocol);
    if (Wide()) {
      for (const char* record : CallRecords) EXPECT_EQ(Count(protocol, record), 1u) << protocol;
    } else {
      ExpectEveryDemoRecordOnce(protocol);
    }
  }
};

// With no original anywhere, the copy forwards to the system's own library, which stays as
// it was, byte for byte.
TEST_P(AppLocalTest, ForwardsToTheSystemsLibraryAndChangesNoSystemFile) {
  const auto before = SnapshotSystem();
  Arrange();
  const Ran traced = Traced();
  EXPECT_EQ(traced.Status, 0u) << traced.Out << traced.Err;
  ExpectEveryRecordOnce();
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

// With the module installed as well, the copy forwards to the original that the installed
// module put aside: every call is recorded once, not once by each module.
TEST_P(AppLocalTest, WithTheModuleInstalledRecordsOnce) {
  const auto before = SnapshotSystem();
  ASSERT_EQ(Install(Wide() ? "install --64" : "install --32").Status, 0u);
  Arrange();
  const Ran traced = Traced();
  EXPECT_EQ(traced.Status, 0u) << traced.Out << traced.Err;
  ExpectEveryRecordOnce();
  ASSERT_TRUE(DeleteFileA((App + "\\" + Name() + ".dll").c_str()));
  ASSERT_EQ(Install("uninstall").Status, 0u);
  EXPECT_EQ(Differences(before, SnapshotSystem()), "");
}

// The system's library is a copy of the trace module with no original beside it: neither
// the copy beside the program nor that one, loaded by the program itself, forwards to it
// (itself, for the second). The program sees no CAPI, and nothing is written.
TEST_P(AppLocalTest, RefusesWhenTheSystemsLibraryIsTheTraceModule) {
  Copy(Module(), System().Library);
  Arrange();
  Ran ran = Traced();
  EXPECT_EQ(ran.Status, 1u) << ran.Out << ran.Err;
  EXPECT_FALSE(Exists(System().Protocol));

  ASSERT_TRUE(DeleteFileA((App + "\\" + Name() + ".dll").c_str()));
  ran = Traced();
  EXPECT_EQ(ran.Status, 1u) << "the system's module alone: " << ran.Out << ran.Err;
  EXPECT_FALSE(Exists(System().Protocol));
}

// A copy of the trace module as the system's original refuses itself, so the copy beside
// the program passes it by for the system's library and records every call once.
TEST_P(AppLocalTest, PassesByACopyOfTheModuleAsTheSystemsOriginal) {
  Copy(Module(), System().Original);
  Arrange();
  const Ran traced = Traced();
  EXPECT_EQ(traced.Status, 0u) << traced.Out << traced.Err;
  ExpectEveryRecordOnce();
}

INSTANTIATE_TEST_SUITE_P(Programs, AppLocalTest,
                         testing::Values(Width{"ThirtyTwoBit", 32}, Width{"SixtyFourBit", 64}),
                         [](const testing::TestParamInfo<Width>& tested) {
                           return std::string(tested.param.Name);
                         });

// The distribution as a user unpacks it: capi-install with the 32-bit module beside it, the
// 64-bit module in the win64 folder beside.
void LayOutDistribution() {
  RemoveTree(Root);
  CreateDirectoryA(Root, nullptr);
  CreateDirectoryA((std::string(Root) + "\\dist").c_str(), nullptr);
  CreateDirectoryA(Dist32().c_str(), nullptr);
  CreateDirectoryA(Dist64().c_str(), nullptr);
  Copy(Built.Tool, Dist32() + "\\capi-install.exe");
  Copy(Built.Module32, Dist32() + "\\CAPI2032.dll");
  Copy(Built.Module64, Dist64() + "\\CAPI2064.dll");
}

}  // namespace
}  // namespace wine_install

int main(int argc, char** argv) {
  using namespace wine_install;
  testing::InitGoogleTest(&argc, argv);
  std::map<std::string, std::string*> named = {
      {"--tool", &Built.Tool},         {"--options", &Built.Options},
      {"--module32", &Built.Module32}, {"--module64", &Built.Module64},
      {"--vendor32", &Built.Vendor32}, {"--vendor64", &Built.Vendor64},
      {"--plain32", &Built.Plain32},   {"--demo", &Built.Demo},
      {"--calls64", &Built.Calls64},   {"--helper", &Built.Helper}};
  if (!TakeArguments(argc, argv, named)) return 2;
  for (const auto& [name, value] : named) {
    if (!Exists(*value)) {
      std::fprintf(stderr, "wine_install_tests: %s %s is missing%s\n", name.c_str(), value->c_str(),
                   name.ends_with("64") ? " (the win64 preset builds it)" : "");
      return 2;
    }
  }
  LayOutDistribution();
  const int status = RUN_ALL_TESTS();
  ArrangeSystemFolders(false);
  RemoveTree(Root);
  return status;
}
