// Every change of install, uninstall and app failing in turn, and the undo failing after
// it: a failure is taken back in full, or capi-install says what is left to do; the system
// has a working CAPI library under its name at every moment.
#include <gtest/gtest.h>

#include <functional>

#include "tests/install/case_name.h"
#include "tests/install/fake_machine.h"

namespace capi_install {

namespace {

const char AppFolder[] = "C:\\App";

// A PE file's first bytes, for the program of MACHINE.
Bytes Program(uint16_t machine) {
  Bytes bytes(0x48, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  bytes[0x40] = 'P';
  bytes[0x41] = 'E';
  bytes[0x44] = static_cast<uint8_t>(machine);
  bytes[0x45] = static_cast<uint8_t>(machine >> 8);
  return bytes;
}

struct Scenario {
  const char* Name;
  std::function<void(FakeMachine&)> Arrange;
  std::vector<std::string> Arguments;
  int TidyingChanges;  // changes at the end that only tidy up after success
};

// Both modules, so that a failure in the second takes back the first.
void BothVendors(FakeMachine& machine) {
  machine.InstallVendor(Kind32);
  machine.InstallVendor(Kind64);
  machine.Ship();
}

const Scenario Scenarios[] = {
    {"Install", BothVendors, {"install"}, 0},
    {"Uninstall",
     [](FakeMachine& m) {
       BothVendors(m);
       ASSERT_EQ(m.Run({"install"}).Status, 0);
     },
     {"uninstall"},
     2},
    {"App",
     [](FakeMachine& m) {
       m.Ship();
       m.System.AddFolder(AppFolder);
       m.System.Put(std::string(AppFolder) + "\\fax.exe", Program(0x014C));
       m.System.Put(std::string(AppFolder) + "\\fax64.exe", Program(0x8664));
     },
     {"app", AppFolder},
     0},
};

class FailurePathTest : public testing::TestWithParam<Scenario> {
 protected:
  // A fresh machine arranged for the scenario, watched from the first change of the command.
  std::unique_ptr<FakeMachine> Arranged() {
    auto machine = std::make_unique<FakeMachine>();
    GetParam().Arrange(*machine);
    machine->System.Changes = 0;
    machine->WatchCapi();
    return machine;
  }

  // How many changes the command makes when nothing fails.
  int ChangesOfASuccess() {
    std::unique_ptr<FakeMachine> machine = Arranged();
    EXPECT_EQ(machine->Run(GetParam().Arguments).Status, 0);
    return machine->System.Changes;
  }
};

TEST_P(FailurePathTest, EachFailedChangeIsTakenBackInFull) {
  const int changes = ChangesOfASuccess() - GetParam().TidyingChanges;
  ASSERT_GT(changes, 0);
  for (int failing = 1; failing <= changes; ++failing) {
    for (bool truncating : {false, true}) {
      std::unique_ptr<FakeMachine> machine = Arranged();
      const std::string before = machine->System.Snapshot();
      (truncating ? machine->System.Truncating : machine->System.Failing).insert(failing);
      const CommandRun run = machine->Run(GetParam().Arguments);
      // Only writes can be truncated; reading back finds it.
      if (truncating && !machine->System.Truncated) continue;
      SCOPED_TRACE("change " + std::to_string(failing) + (truncating ? " truncated" : " failed"));
      EXPECT_EQ(run.Status, 1) << run.Err;
      EXPECT_EQ(run.Out, "");
      EXPECT_NE(run.Err, "");
      EXPECT_EQ(machine->System.Snapshot(), before);
      EXPECT_EQ(machine->Broken, std::vector<std::string>{});
    }
  }
}

TEST_P(FailurePathTest, AFailedUndoSaysWhatIsLeftAndKeepsCapiWorking) {
  const int changes = ChangesOfASuccess() - GetParam().TidyingChanges;
  int notUndone = 0;
  for (int failing = 1; failing <= changes; ++failing) {
    for (int undoing = failing + 1; undoing <= failing + 4; ++undoing) {
      std::unique_ptr<FakeMachine> machine = Arranged();
      machine->System.Failing = {failing, undoing};
      const CommandRun run = machine->Run(GetParam().Arguments);
      SCOPED_TRACE("changes " + std::to_string(failing) + " and " + std::to_string(undoing));
      EXPECT_NE(run.Status, 0);
      EXPECT_EQ(machine->Broken, std::vector<std::string>{});
      if (run.Status != 3) continue;
      ++notUndone;
      EXPECT_NE(run.Err.find("capi-install: could not undo: "), std::string::npos) << run.Err;
    }
  }
  EXPECT_GT(notUndone, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, FailurePathTest, testing::ValuesIn(Scenarios), CaseName());

// Uninstall keeps the trace module under a second name until both modules are restored; if
// that name cannot be removed afterwards, the uninstall stands and the name is reported.
TEST(UninstallTidyingTest, ASecondNameLeftBehindIsReported) {
  FakeMachine machine;
  BothVendors(machine);
  ASSERT_EQ(machine.Run({"install"}).Status, 0);
  machine.System.Changes = 0;
  machine.System.Failing = {5};
  const CommandRun run = machine.Run({"uninstall"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind32)), machine.Vendor32);
  EXPECT_EQ(machine.System.Contents(machine.Library(Kind64)), machine.Vendor64);
  EXPECT_NE(run.Err.find("capi-install: C:\\Windows\\SysWOW64\\capi-install-"), std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("is a second name of the trace module, which is no longer installed; "
                         "delete it"),
            std::string::npos);
}

}  // namespace

}  // namespace capi_install
