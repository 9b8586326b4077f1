// capi-install app DIR on a fake Windows: the trace module of each kind of program in the
// folder, nothing in the system folders, and the refusals.
#include <gtest/gtest.h>

#include <functional>

#include "tests/install/case_name.h"
#include "tests/install/fake_machine.h"
#include "tools/common/pe_header.h"

namespace capi_install {

namespace {

const std::string App = "C:\\Fax";

Bytes Program(uint16_t machine) {
  return PeFile(machine);
}

struct Folder {
  const char* Name;
  std::vector<std::pair<std::string, Bytes>> Files;
  std::vector<std::string> Copied;  // names of the trace modules put beside them
};

class AppCopyTest : public testing::TestWithParam<Folder> {};

TEST_P(AppCopyTest, CopiesTheModuleOfEachKindOfProgram) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.Ship();
  machine.System.AddFolder(App);
  for (const auto& [name, contents] : GetParam().Files)
    machine.System.Put(App + "\\" + name, contents);
  const std::string system = machine.Run({"status"}).Out;

  const CommandRun run = machine.Run({"app", App});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  for (const std::string& name : GetParam().Copied) {
    const std::string path = App + "\\" + name;
    EXPECT_EQ(machine.System.Contents(path),
              name == "CAPI2032.dll" ? machine.Module32 : machine.Module64);
    EXPECT_NE(run.Out.find("  To remove it:\n    del " + path + "\n"), std::string::npos)
        << run.Out;
  }
  EXPECT_EQ(machine.System.FileNames(App)->size(),
            GetParam().Files.size() + GetParam().Copied.size());
  EXPECT_EQ(machine.Run({"status"}).Out, system);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AppCopyTest,
    testing::Values(Folder{"A32BitProgram", {{"fax.exe", Program(0x014C)}}, {"CAPI2032.dll"}},
                    Folder{"A64BitProgram", {{"FAX64.EXE", Program(0x8664)}}, {"CAPI2064.dll"}},
                    Folder{"BothKinds",
                           {{"fax.exe", Program(0x014C)},
                            {"fax64.exe", Program(0x8664)},
                            {"readme.txt", Bytes(10, 'x')}},
                           {"CAPI2032.dll", "CAPI2064.dll"}},
                    Folder{"OtherFilesAside",
                           {{"fax.exe", Program(0x014C)},
                            {"arm.exe", Program(0xAA64)},
                            {"notes.exe", Bytes(10, 'x')},
                            {"helper.dll", Program(0x8664)}},
                           {"CAPI2032.dll"}}),
    CaseName());

// The commands printed for copying paste as one word per path, in cmd and PowerShell.
TEST(AppCopyTest, QuotesThePathsOfItsCommandsWhereTheyNeedIt) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.Ship();
  const std::string folder = "C:\\Program Files (x86)\\My Fax";
  machine.System.AddFolder(folder);
  machine.System.Put(folder + "\\fax.exe", Program(MachineX86));
  const CommandRun run = machine.Run({"app", folder});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("\n    C:\\dist\\win32\\capi-options.exe \"" + folder +
                         "\\CAPI2032.dll\" NAME=VALUE\n  To remove it:\n    del \"" + folder +
                         "\\CAPI2032.dll\"\n"),
            std::string::npos)
      << run.Out;
}

// The second line says what the copy forwards to, found as the module finds it.
struct SystemState {
  const char* Name;
  std::function<void(FakeMachine&)> Arrange;
  std::string ForwardsTo;
};

class AppForwardingTest : public testing::TestWithParam<SystemState> {};

TEST_P(AppForwardingTest, SaysWhatTheCopyForwardsTo) {
  FakeMachine machine;
  machine.Ship();
  machine.System.AddFolder(App);
  machine.System.Put(App + "\\fax.exe", Program(0x014C));
  GetParam().Arrange(machine);
  const CommandRun run = machine.Run({"app", App});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(
      run.Out,
      "32-bit: C:\\Fax\\CAPI2032.dll is the trace module for the programs in this folder "
      "alone (TraceAll=1 TraceData=1 CloseProt=1 TraceContext=0 ProtLimit=0); the protocol goes to "
      "c:\\capi2032.prt\n"
      "  " +
          GetParam().ForwardsTo +
          "\n"
          "  To set its options:\n"
          "    C:\\dist\\win32\\capi-options.exe C:\\Fax\\CAPI2032.dll NAME=VALUE\n"
          "  To remove it:\n"
          "    del C:\\Fax\\CAPI2032.dll\n");
}

const std::string NoCapi =
    "There is no 32-bit CAPI library for it to forward to: until one is installed, it refuses "
    "to load and the programs see no CAPI.";

INSTANTIATE_TEST_SUITE_P(
    Systems, AppForwardingTest,
    testing::Values(
        SystemState{"TheVendorsLibrary", [](FakeMachine& m) { m.InstallVendor(Kind32); },
                    "It forwards to the system's CAPI library, "
                    "C:\\Windows\\SysWOW64\\CAPI2032.DLL, and changes nothing there."},
        SystemState{"TheModuleInstalled",
                    [](FakeMachine& m) {
                      m.InstallVendor(Kind32);
                      ASSERT_EQ(m.Run({"install", "--32"}).Status, 0);
                    },
                    "It forwards to C:\\Windows\\SysWOW64\\C2032ORG.DLL, the CAPI library behind "
                    "the installed trace module: each call is recorded once, by this copy."},
        SystemState{"AnOriginalAlone",
                    [](FakeMachine& m) { m.System.Put(m.Original(Kind32), m.Vendor32); },
                    "It forwards to C:\\Windows\\SysWOW64\\C2032ORG.DLL."},
        SystemState{"NoLibrary", [](FakeMachine&) {}, NoCapi},
        SystemState{"TheModuleWithoutAnOriginal",
                    [](FakeMachine& m) { m.System.Put(m.Library(Kind32), m.Module32); }, NoCapi},
        SystemState{"TheModuleAsTheOriginal",
                    [](FakeMachine& m) {
                      m.System.Put(m.Library(Kind32), m.Vendor32);
                      m.System.Put(m.Original(Kind32), m.Module32);
                    },
                    "It forwards to the system's CAPI library, "
                    "C:\\Windows\\SysWOW64\\CAPI2032.DLL, and changes nothing there."}),
    CaseName());

struct AppRefusal {
  const char* Name;
  std::function<void(FakeMachine&)> Arrange;
  std::string Expected;
  std::string Folder = App;
};

class AppRefusalTest : public testing::TestWithParam<AppRefusal> {};

TEST_P(AppRefusalTest, NamesTheFileAndChangesNothing) {
  FakeMachine machine;
  machine.Ship();
  machine.System.AddFolder(App);
  GetParam().Arrange(machine);
  const std::string before = machine.System.Snapshot();
  const CommandRun run = machine.Run({"app", GetParam().Folder});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "capi-install: " + GetParam().Expected + "; nothing changed\n");
  EXPECT_EQ(machine.System.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppRefusalTest,
    testing::Values(
        AppRefusal{"NoProgram", [](FakeMachine& m) { m.System.Put(App + "\\a.txt", {}); },
                   App + ": holds no 32-bit or 64-bit Windows program"},
        AppRefusal{"NotAFolder",
                   [](FakeMachine& m) { m.System.Put("C:\\Fax.exe", Program(0x014C)); },
                   "C:\\Fax.exe: not a folder", "C:\\Fax.exe"},
        AppRefusal{"TheModuleAlreadyThere",
                   [](FakeMachine& m) {
                     m.System.Put(App + "\\fax.exe", Program(0x014C));
                     m.System.Put(App + "\\capi2032.dll", m.Module32);
                   },
                   App + "\\capi2032.dll: the trace module is already there"},
        AppRefusal{"TheProgramsOwnLibrary",
                   [](FakeMachine& m) {
                     m.System.Put(App + "\\fax.exe", Program(0x014C));
                     m.System.Put(App + "\\CAPI2032.DLL", m.Vendor32);
                   },
                   App + "\\CAPI2032.DLL: the programs' own CAPI library is there"},
        AppRefusal{"No64BitModuleShipped",
                   [](FakeMachine& m) {
                     m.System.Put(App + "\\fax64.exe", Program(0x8664));
                     m.System.Remove("C:\\dist\\win64\\CAPI2064.dll");
                   },
                   "C:\\dist\\win32\\CAPI2064.dll: missing: capi-install takes the 64-bit trace "
                   "module from beside itself or from C:\\dist\\win64\\CAPI2064.dll"}),
    CaseName());

struct Header {
  const char* Name;
  Bytes Start;
  std::optional<uint16_t> Machine;
};

Bytes Changed(Bytes bytes, std::size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes Cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

class PeMachineTest : public testing::TestWithParam<Header> {};

TEST_P(PeMachineTest, ReadsTheMachineOfAWholeHeaderOnly) {
  EXPECT_EQ(PeMachine(GetParam().Start), GetParam().Machine);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PeMachineTest,
    testing::Values(Header{"I386", Program(0x014C), 0x014C},
                    Header{"Amd64", Program(0x8664), 0x8664},
                    Header{"NoMz", Changed(Program(0x014C), 0, 'X'), std::nullopt},
                    Header{"NoPe", Changed(Program(0x014C), 0x41, 'X'), std::nullopt},
                    Header{"HeaderBeyondTheBytes", Changed(Program(0x014C), 0x3D, 1), std::nullopt},
                    Header{"HeaderOffsetFarOut", Changed(Program(0x014C), 0x3F, 0xFF),
                           std::nullopt},
                    Header{"CutInTheMachine", Cut(Program(0x014C), 0x45), std::nullopt},
                    Header{"CutBeforeTheOffset", Bytes{'M', 'Z', 0, 0}, std::nullopt}),
    CaseName());

}  // namespace

}  // namespace capi_install
