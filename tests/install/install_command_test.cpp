// capi-install install and uninstall on a fake Windows: the main ways, every refusal, and
// the command line.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/install/case_name.h"
#include "tests/install/fake_machine.h"

namespace capi_install {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct RoundTrip {
  const char* Name;
  bool SixtyFourBit;
  std::vector<std::string> Flags;
  bool Vendor64;
  std::vector<const ModuleKind*> Installed;
};

class RoundTripTest : public testing::TestWithParam<RoundTrip> {};

// The vendor's library is spelled in lower case, as some setups leave it: uninstall gives it
// back that name, and the very file it was.
TEST_P(RoundTripTest, InstallThenUninstallLeavesEveryFileAsItWas) {
  const RoundTrip& trip = GetParam();
  FakeMachine machine(trip.SixtyFourBit);
  machine.InstallVendor(Kind32, "capi2032.dll");
  if (trip.Vendor64) machine.InstallVendor(Kind64, "Capi2064.Dll");
  machine.Ship();
  machine.WatchCapi();
  const std::string before = machine.System.Snapshot();

  std::vector<std::string> install = {"install"};
  install.insert(install.end(), trip.Flags.begin(), trip.Flags.end());
  const CommandRun installed = machine.Run(install);
  ASSERT_EQ(installed.Status, 0) << installed.Err;
  EXPECT_EQ(installed.Err, "");
  EXPECT_EQ(Lines(installed.Out).size(), trip.Installed.size()) << installed.Out;
  for (const ModuleKind* kind : trip.Installed) {
    const bool is64 = kind->Bits == 64;
    EXPECT_EQ(machine.System.Contents(machine.Library(*kind)),
              is64 ? machine.Module64 : machine.Module32);
    EXPECT_EQ(machine.System.Contents(machine.Original(*kind)),
              is64 ? machine.Vendor64 : machine.Vendor32);
  }
  EXPECT_NE(machine.System.Snapshot(), before);

  const CommandRun uninstalled = machine.Run({"uninstall"});
  EXPECT_EQ(uninstalled.Status, 0) << uninstalled.Err;
  EXPECT_EQ(uninstalled.Err, "");
  EXPECT_EQ(Lines(uninstalled.Out).size(), trip.Installed.size()) << uninstalled.Out;
  // The protocol files that install made stay, with what the module wrote into them.
  for (const ModuleKind* kind : trip.Installed) {
    const std::string protocol(kind->ProtocolPath);
    EXPECT_TRUE(machine.System.Exists(protocol)) << protocol;
    machine.System.Remove(protocol);
  }
  EXPECT_EQ(machine.System.Snapshot(), before);
  EXPECT_EQ(machine.Broken, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RoundTripTest,
    testing::Values(RoundTrip{"EveryLibraryOf64BitWindows", true, {}, true, {&Kind32, &Kind64}},
                    RoundTrip{"The32BitOneAlone", true, {"--32"}, true, {&Kind32}},
                    RoundTrip{"The64BitOneAlone", true, {"--64"}, true, {&Kind64}},
                    RoundTrip{"ThePresentOneByDefault", true, {}, false, {&Kind32}},
                    RoundTrip{"On32BitWindows", false, {}, false, {&Kind32}}),
    CaseName());

// The way from a module of an earlier release, installed by hand, to this one.
TEST(InstallTest, UninstallThenInstallReplacesAnEarlierModule) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.System.Put(machine.Original(Kind32), machine.Vendor32);
  machine.System.Put(machine.Library(Kind32), EarlierTraceModuleFile());
  machine.Ship();
  machine.WatchCapi();
  const CommandRun uninstalled = machine.Run({"uninstall"});
  ASSERT_EQ(uninstalled.Status, 0) << uninstalled.Err;
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind32)), machine.Vendor32);
  EXPECT_FALSE(machine.System.Exists(machine.Original(Kind32)));
  const CommandRun installed = machine.Run({"install"});
  ASSERT_EQ(installed.Status, 0) << installed.Err;
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind32)), machine.Module32);
  EXPECT_EQ(machine.System.Contents(machine.Original(Kind32)), machine.Vendor32);
  EXPECT_EQ(machine.Broken, std::vector<std::string>{});
}

TEST(InstallTest, SetsTheOptionsGivenInEveryModule) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.InstallVendor(Kind64);
  machine.Ship();
  for (const ModuleKind& kind : ModuleKinds) machine.System.Put(std::string(kind.ProtocolPath), {});
  const CommandRun run = machine.Run({"install", "traceall=0", "TraceData=2"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind32)),
            TraceModuleFile("32", {.TraceAll = 0, .TraceData = 2}));
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind64)),
            TraceModuleFile("64", {.TraceAll = 0, .TraceData = 2}));
  EXPECT_EQ(
      run.Out,
      "32-bit: C:\\Windows\\SysWOW64\\CAPI2032.DLL is the trace module (TraceAll=0 "
      "TraceData=2 CloseProt=1 TraceContext=0 ProtLimit=0), in front of the CAPI library, now "
      "C:\\Windows\\SysWOW64\\C2032ORG.DLL; the protocol goes to c:\\capi2032.prt\n"
      "64-bit: C:\\Windows\\System32\\CAPI2064.DLL is the trace module (TraceAll=0 "
      "TraceData=2 CloseProt=1 TraceContext=0 ProtLimit=0), in front of the CAPI library, now "
      "C:\\Windows\\System32\\C2064ORG.DLL; the protocol goes to c:\\capi2064.prt\n");
  // The shipped modules themselves stay as they are.
  EXPECT_EQ(machine.System.Contents("C:\\dist\\win32\\CAPI2032.dll"), machine.Module32);
}

TEST(InstallTest, TakesTheModuleBesideItselfBeforeTheDistributionsFolder) {
  FakeMachine machine;
  machine.InstallVendor(Kind64);
  machine.Ship();
  const Bytes beside = TraceModuleFile("64 beside");
  machine.System.Put("C:\\dist\\win32\\CAPI2064.dll", beside);
  ASSERT_EQ(machine.Run({"install", "--64"}).Status, 0);
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind64)), beside);
}

struct Refusal {
  const char* Name;
  std::function<void(FakeMachine&)> Arrange;
  std::vector<std::string> Arguments;
  std::vector<std::string> Expected;  // one per line of the error output, each a part of it
};

class RefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, NamesTheFileInOneLineAndChangesNothing) {
  const Refusal& refusal = GetParam();
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.Ship();
  refusal.Arrange(machine);
  const std::string before = machine.System.Snapshot();
  const int changesBefore = machine.System.Changes;
  const CommandRun run = machine.Run(refusal.Arguments);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  const std::vector<std::string> lines = Lines(run.Err);
  ASSERT_EQ(lines.size(), refusal.Expected.size()) << run.Err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(refusal.Expected[i]), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].rfind("capi-install: ", 0), 0u) << lines[i];
    EXPECT_TRUE(lines[i].ends_with("; nothing changed")) << lines[i];
  }
  EXPECT_EQ(machine.System.Changes, changesBefore);
  EXPECT_EQ(machine.System.Snapshot(), before);
}

void Installed(FakeMachine& machine) {
  ASSERT_EQ(machine.Run({"install"}).Status, 0);
}

const char Library32[] = "C:\\Windows\\SysWOW64\\CAPI2032.DLL";
const char Original32[] = "C:\\Windows\\SysWOW64\\C2032ORG.DLL";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(
        Refusal{"InstallWithoutAdministratorRights",
                [](FakeMachine& m) { m.System.Administrator = false; },
                {"install"},
                {std::string(Library32) + ": changing it needs administrator rights"}},
        Refusal{"UninstallWithoutAdministratorRights",
                [](FakeMachine& m) {
                  Installed(m);
                  m.System.Administrator = false;
                },
                {"uninstall"},
                {std::string(Library32) + ": changing it needs administrator rights"}},
        Refusal{"NoCapiLibraryAtAll",
                [](FakeMachine& m) { m.System.Remove(Library32); },
                {"install"},
                {std::string(Library32) + ": missing: there is no CAPI library to trace",
                 "C:\\Windows\\System32\\CAPI2064.DLL: missing: there is no CAPI library"}},
        Refusal{"The64BitLibraryAsked",
                [](FakeMachine&) {},
                {"install", "--64"},
                {"C:\\Windows\\System32\\CAPI2064.DLL: missing: there is no CAPI library"}},
        Refusal{"TheLibraryIsAlreadyTheTraceModule",
                [](FakeMachine& m) { m.System.Put(Library32, m.Module32); },
                {"install"},
                {std::string(Library32) +
                 ": is already the trace module, and no original C2032ORG.DLL is beside it"}},
        Refusal{"InstallOverAnInstall",
                Installed,
                {"install", "TraceAll=0"},
                {std::string(Library32) + ": the trace module is already installed"}},
        Refusal{"InstallOverAnEarlierModule",
                [](FakeMachine& m) {
                  m.System.Put(Original32, m.Vendor32);
                  m.System.Put(Library32, EarlierTraceModuleFile());
                },
                {"install"},
                {std::string(Library32) + ": a trace module is already installed (TraceContext "
                                          "record not found); capi-install uninstall, then"}},
        Refusal{"InstallOverAModuleOfAnotherRelease",
                [](FakeMachine& m) {
                  m.System.Put(Original32, m.Vendor32);
                  m.System.Put(Library32, TraceModuleFile("32", {}, "1.0.0.1"));
                },
                {"install"},
                {std::string(Library32) +
                 ": the trace module 1.0.0.1 is installed; capi-install uninstall, then install, "
                 "puts " CAPI_VERSION_TEXT " in its place"}},
        Refusal{"AnOriginalNameAlreadyTaken",
                [](FakeMachine& m) { m.System.Put(Original32, VendorLibrary("old")); },
                {"install"},
                {std::string(Original32) + ": is there already"}},
        Refusal{
            "TheLibraryInUse",
            [](FakeMachine& m) { m.System.InUse.insert("c:\\windows\\syswow64\\capi2032.dll"); },
            {"install"},
            {std::string(Library32) + ": in use by a running program"}},
        Refusal{"TheOriginalInUse",
                [](FakeMachine& m) {
                  Installed(m);
                  m.System.InUse.insert(Original32);
                },
                {"uninstall"},
                {std::string(Original32) + ": in use by a running program"}},
        Refusal{"UninstallWithoutAnInstall",
                [](FakeMachine&) {},
                {"uninstall"},
                {std::string(Library32) + ": the trace module is not installed"}},
        Refusal{"UninstallOfAModuleNotInstalled",
                Installed,
                {"uninstall", "--64"},
                {"C:\\Windows\\System32\\CAPI2064.DLL: missing: there is no CAPI library"}},
        Refusal{"TheOriginalIsTheTraceModule",
                [](FakeMachine& m) {
                  Installed(m);
                  m.System.Put(Original32, m.Module32);
                },
                {"uninstall"},
                {std::string(Original32) + ": is the trace module, not the original"}},
        Refusal{"TheOriginalIsGone",
                [](FakeMachine& m) {
                  Installed(m);
                  m.System.Remove(Original32);
                },
                {"uninstall"},
                {std::string(Original32) + ": missing: the original CAPI library cannot be"}},
        Refusal{"The64BitModuleNotShipped",
                [](FakeMachine& m) {
                  m.InstallVendor(Kind64);
                  m.System.Remove("C:\\dist\\win64\\CAPI2064.dll");
                },
                {"install"},
                {"C:\\dist\\win32\\CAPI2064.dll: missing: capi-install takes the 64-bit trace "
                 "module from beside itself or from C:\\dist\\win64\\CAPI2064.dll; capi-install "
                 "install --32 installs the module that is there; nothing changed"}},
        // Built for the other processor, or no DLL at all: 64-bit applications would fail to
        // load the library the status calls traced.
        Refusal{"A32BitModuleShippedAsThe64BitOne",
                [](FakeMachine& m) {
                  m.InstallVendor(Kind64);
                  m.System.Put("C:\\dist\\win64\\CAPI2064.dll", m.Module32);
                },
                {"install", "--64"},
                {"C:\\dist\\win64\\CAPI2064.dll: is built for 32-bit (x86), not for 64-bit "
                 "applications; nothing changed"}},
        Refusal{"A64BitLibraryBuiltFor32Bit",
                [](FakeMachine& m) { m.System.Put(m.Library(Kind64), m.Vendor32); },
                {"install", "--64"},
                {"C:\\Windows\\System32\\CAPI2064.DLL: is built for 32-bit (x86), not for 64-bit "
                 "applications; nothing changed"}},
        Refusal{"A32BitLibraryBuiltForArm",
                [](FakeMachine& m) { m.System.Put(Library32, PeFile(0xAA64)); },
                {"install"},
                {std::string(Library32) + ": is built for ARM64, not for 32-bit applications; "
                                          "nothing changed"}},
        Refusal{"AShippedModuleThatIsNoDll",
                [](FakeMachine& m) {
                  Bytes text = TraceModuleFile("32");
                  text[0] = 'm';
                  m.System.Put("C:\\dist\\win32\\CAPI2032.dll", text);
                },
                {"install"},
                {"C:\\dist\\win32\\CAPI2032.dll: is not a DLL (no PE header); nothing changed"}},
        Refusal{"AShippedModuleThatIsNoTraceModule",
                [](FakeMachine& m) { m.System.Put("C:\\dist\\win32\\CAPI2032.dll", m.Vendor32); },
                {"install"},
                {"C:\\dist\\win32\\CAPI2032.dll: is not the trace module"}},
        Refusal{"AShippedModuleOfAnEarlierRelease",
                [](FakeMachine& m) {
                  m.System.Put("C:\\dist\\win32\\CAPI2032.dll", EarlierTraceModuleFile());
                },
                {"install"},
                {"C:\\dist\\win32\\CAPI2032.dll: its options cannot be read (TraceContext "
                 "record not found)"}}),
    CaseName());

TEST(RefusalOn32BitWindowsTest, The64BitModuleHasNoFolder) {
  FakeMachine machine(false);
  machine.InstallVendor(Kind32);
  machine.Ship();
  const std::string before = machine.System.Snapshot();
  for (const char* command : {"install", "uninstall"}) {
    const CommandRun run = machine.Run({command, "--64"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "capi-install: --64: this Windows has no 64-bit system folder; nothing changed\n");
  }
  EXPECT_EQ(machine.System.Snapshot(), before);
}

TEST(CommandLineTest, BadUsageChangesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"status", "--32"},
      {"install", "TraceData=3"},
      {"install", "Trace=1"},
      {"install", "TraceAll=1", "traceall=0"},
      {"install", "--48"},
      {"uninstall", "TraceAll=0"},
      {"app"},
      {"app", "C:\\a", "C:\\b"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    FakeMachine machine;
    machine.InstallVendor(Kind32);
    machine.Ship();
    const std::string before = machine.System.Snapshot();
    const CommandRun run = machine.Run(arguments);
    EXPECT_EQ(run.Status, 2) << testing::PrintToString(arguments);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("capi-install"), std::string::npos);
    EXPECT_EQ(machine.System.Snapshot(), before);
  }
}

TEST(CommandLineTest, HelpShowsTheCommands) {
  FakeMachine machine;
  const CommandRun run = machine.Run({"install", "--help"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out.rfind("usage: capi-install status\n", 0), 0u);
  EXPECT_NE(run.Out.find("capi-install app DIR"), std::string::npos);
}

}  // namespace

}  // namespace capi_install
