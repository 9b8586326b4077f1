// capi-install status on a fake Windows: each file's version and company, the trace module's
// option values, the protocol files, and what each combination of files means.
#include <gtest/gtest.h>

#include <functional>

#include "capi/version.h"
#include "tests/install/case_name.h"
#include "tests/install/fake_machine.h"

namespace capi_install {

namespace {

std::string Status(FakeMachine& machine) {
  const CommandRun run = machine.Run({"status"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  return run.Out;
}

TEST(StatusTest, ShowsEachModulesFilesAndProtocol) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.InstallVendor(Kind64, "capi2064.dll");
  machine.Ship();
  ASSERT_EQ(machine.Run({"install", "--32", "TraceData=0"}).Status, 0);
  machine.System.Put("c:\\capi2032.prt", Bytes(1234, 'x'));
  machine.System.Put("c:\\capi2032.1.prt", Bytes(4096, 'x'));
  EXPECT_EQ(Status(machine),
            "capi-install " CAPI_VERSION_TEXT
            "\n"
            "32-bit CAPI in C:\\Windows\\SysWOW64: traced\n"
            "  CAPI2032.DLL      trace module " CAPI_VERSION_TEXT
            ", Halvyn: TraceAll=1 TraceData=0 CloseProt=1 "
            "TraceContext=0 ProtLimit=0\n"
            "  C2032ORG.DLL      CAPI library 2.0.3.32, Vendor GmbH\n"
            "  c:\\capi2032.prt   1234 bytes; every account's applications can append to it\n"
            "  c:\\capi2032.1.prt 4096 bytes\n"
            "64-bit CAPI in C:\\Windows\\System32: not traced\n"
            "  capi2064.dll      CAPI library 2.0.3.64, Vendor GmbH\n"
            "  C2064ORG.DLL      none\n"
            "  c:\\capi2064.prt   none\n");
}

TEST(StatusTest, SaysWhenApplicationsCannotLoadTheTracedLibrary) {
  FakeMachine machine;
  machine.System.Put(machine.Library(Kind64), machine.Module32);
  machine.System.Put(machine.Original(Kind64), machine.Vendor64);
  const std::string status = Status(machine);
  EXPECT_NE(status.find("64-bit CAPI in C:\\Windows\\System32: traced, but CAPI2064.DLL is built "
                        "for 32-bit (x86), not for 64-bit applications\n"),
            std::string::npos)
      << status;
}

TEST(StatusTest, On32BitWindowsThereIsOneModule) {
  FakeMachine machine(false);
  machine.System.Put("C:\\Windows\\System32\\CAPI2032.DLL", VendorLibrary("32"));
  EXPECT_EQ(Status(machine), "capi-install " CAPI_VERSION_TEXT
                             "\n"
                             "32-bit CAPI in C:\\Windows\\System32: not traced\n"
                             "  CAPI2032.DLL      CAPI library without version information\n"
                             "  C2032ORG.DLL      none\n"
                             "  c:\\capi2032.prt   none\n");
}

// A module of an earlier release, with fewer options, installed by hand: still the trace
// module in front of the vendor's library, whose options this capi-install cannot read.
TEST(StatusTest, AnEarlierTraceModuleIsTheTraceModule) {
  FakeMachine machine(false);
  machine.System.Put("C:\\Windows\\System32\\CAPI2032.DLL", EarlierTraceModuleFile());
  machine.System.Put("C:\\Windows\\System32\\C2032ORG.DLL", VendorLibrary("32", "2.0.3.32"));
  EXPECT_EQ(Status(machine),
            "capi-install " CAPI_VERSION_TEXT
            "\n"
            "32-bit CAPI in C:\\Windows\\System32: traced\n"
            "  CAPI2032.DLL      trace module 1.0.0.0, Halvyn: its options cannot be read "
            "(TraceContext record not found); not this capi-install's release (" CAPI_VERSION_TEXT
            "): uninstall, then install, puts " CAPI_VERSION_TEXT
            " in its place\n"
            "  C2032ORG.DLL      CAPI library 2.0.3.32, Vendor GmbH\n"
            "  c:\\capi2032.prt   none; the applications of standard users cannot make it; "
            "capi-install fresh makes it for every account\n");
}

struct Combination {
  const char* Name;
  std::function<void(FakeMachine&)> Arrange;
  const char* Header;
};

class CombinationTest : public testing::TestWithParam<Combination> {};

TEST_P(CombinationTest, TheHeaderSaysWhatTheFilesMean) {
  FakeMachine machine;
  GetParam().Arrange(machine);
  const std::string status = Status(machine);
  const std::size_t header = status.find('\n') + 1;
  EXPECT_EQ(status.substr(header, status.find('\n', header) - header), GetParam().Header);
}

const std::string Library = "C:\\Windows\\SysWOW64\\CAPI2032.DLL";
const std::string Original = "C:\\Windows\\SysWOW64\\C2032ORG.DLL";

INSTANTIATE_TEST_SUITE_P(
    Files, CombinationTest,
    testing::Values(
        Combination{"Neither", [](FakeMachine&) {},
                    "32-bit CAPI in C:\\Windows\\SysWOW64: no CAPI library"},
        Combination{"TheModuleAlone", [](FakeMachine& m) { m.System.Put(Library, m.Module32); },
                    "32-bit CAPI in C:\\Windows\\SysWOW64: the trace module without "
                    "C2032ORG.DLL: applications find no CAPI"},
        Combination{"TheModuleTwice",
                    [](FakeMachine& m) {
                      m.System.Put(Library, m.Module32);
                      m.System.Put(Original, m.Module32);
                    },
                    "32-bit CAPI in C:\\Windows\\SysWOW64: C2032ORG.DLL is the trace module, "
                    "not a CAPI library"},
        Combination{"TheOriginalAlone", [](FakeMachine& m) { m.System.Put(Original, m.Vendor32); },
                    "32-bit CAPI in C:\\Windows\\SysWOW64: C2032ORG.DLL without CAPI2032.DLL"},
        Combination{"TwoLibraries",
                    [](FakeMachine& m) {
                      m.System.Put(Library, m.Vendor32);
                      m.System.Put(Original, VendorLibrary("old"));
                    },
                    "32-bit CAPI in C:\\Windows\\SysWOW64: C2032ORG.DLL beside a CAPI2032.DLL "
                    "that is not the trace module"},
        // The 32-bit module installed for 64-bit applications, which cannot load it.
        Combination{"TracedByAModuleOfTheOtherMachine",
                    [](FakeMachine& m) {
                      m.System.Put(m.Library(Kind64), m.Module32);
                      m.System.Put(m.Original(Kind64), m.Vendor64);
                      m.System.Put(Library, m.Vendor32);
                    },
                    "32-bit CAPI in C:\\Windows\\SysWOW64: not traced"},
        Combination{"AnUntracedLibraryOfTheOtherMachine",
                    [](FakeMachine& m) { m.System.Put(Library, m.Vendor64); },
                    "32-bit CAPI in C:\\Windows\\SysWOW64: not traced, but CAPI2032.DLL is built "
                    "for 64-bit (x64), not for 32-bit applications"}),
    CaseName());

}  // namespace

}  // namespace capi_install
