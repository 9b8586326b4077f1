// The protocol files on a fake Windows: whether an access list lets standard users'
// applications append, taken as Windows takes its entries; what status and install say of
// the files; and fresh, which empties them without taking anyone's right to append away.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/install/case_name.h"
#include "tests/install/fake_machine.h"
#include "tools/capi-install/protocol_access.h"

namespace capi_install {

namespace {

const std::string Protocol32 = "c:\\capi2032.prt";
const std::string Rotated32 = "c:\\capi2032.1.prt";
const std::string Protocol64 = "c:\\capi2064.prt";

AccessList List(std::vector<AccessEntry> entries) {
  return AccessList{false, std::move(entries)};
}

constexpr uint32_t kReadAndExecute = 0x001200A9;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kWriteDac = 0x00040000;

struct Listing {
  const char* Name;
  AccessList Access;
  bool Append;
};

class AccessDecisionTest : public testing::TestWithParam<Listing> {};

TEST_P(AccessDecisionTest, TakesTheEntriesInTheirOrder) {
  EXPECT_EQ(StandardUsersAppend(GetParam().Access), GetParam().Append);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessDecisionTest,
    testing::Values(
        Listing{"TheListInstallGives", ProtocolAccess(), true},
        Listing{"WhatAFileMadeInTheRootOfCInherits", FakeSystem().DefaultAccess, true},
        Listing{"UsersMayOnlyRead",
                List({{true, sid::kAdministrators, rights::kFileAll},
                      {true, sid::kUsers, kReadAndExecute}}),
                false},
        // The module asks to read the attributes too, and generic writing does not give it.
        Listing{"WritingWithoutReadingAttributes",
                List({{true, sid::kAuthenticatedUsers, kGenericWrite}}), false},
        Listing{"RightsSpreadOverGroups",
                List({{true, sid::kAuthenticatedUsers, rights::kAppendData},
                      {true, sid::kEveryone, rights::kReadAttributes | rights::kSynchronize}}),
                true},
        Listing{"GenericAllForEveryone", List({{true, sid::kEveryone, kGenericAll}}), true},
        Listing{"ADenialBeforeTheGrant",
                List({{false, sid::kEveryone, rights::kAppendData},
                      {true, sid::kUsers, rights::kFileAll}}),
                false},
        Listing{"ADenialAfterTheGrantComesTooLate",
                List({{true, sid::kUsers, rights::kFileAll},
                      {false, sid::kEveryone, rights::kAppendData}}),
                true},
        Listing{"ADenialOfOtherRights",
                List({{false, sid::kEveryone, kWriteDac}, {true, sid::kUsers, rights::kFileAll}}),
                true},
        Listing{"OnlyForWhatIsMadeInside", List({{true, sid::kUsers, rights::kFileAll, true}}),
                false},
        // Services are not interactive; one account is not every account.
        Listing{"InteractiveUsersAlone", List({{true, "S-1-5-4", rights::kFileAll}}), false},
        Listing{"OneAccountAlone", List({{true, "S-1-5-21-1-2-3-1001", rights::kFileAll}}), false},
        Listing{"NoListAtAll", AccessList{true, {}}, true},
        Listing{"AnEmptyList", List({}), false}),
    CaseName());

// The 32-bit module installed in front of the vendor's library, its protocol file as
// ARRANGE leaves it.
struct ProtocolCase {
  const char* Name;
  std::function<void(FakeMachine&)> Arrange;
  std::string Shown;  // status's line of c:\capi2032.prt
};

void Traced(FakeMachine& machine) {
  machine.System.Put(machine.Library(Kind32), machine.Module32);
  machine.System.Put(machine.Original(Kind32), machine.Vendor32);
}

void Present(FakeMachine& machine, const AccessList& list) {
  Traced(machine);
  machine.System.Put(Protocol32, Bytes(12, 'x'));
  machine.System.SetAccessOf(Protocol32, list);
}

const AccessList UsersRead =
    List({{true, sid::kAdministrators, rights::kFileAll}, {true, sid::kUsers, kReadAndExecute}});

class ProtocolStatusTest : public testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolStatusTest, SaysWhetherEveryAccountCanAppend) {
  FakeMachine machine;
  GetParam().Arrange(machine);
  const CommandRun run = machine.Run({"status"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::size_t at = run.Out.find("  " + Protocol32 + " ");
  ASSERT_NE(at, std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.substr(at, run.Out.find('\n', at) - at),
            "  " + Protocol32 + "   " + GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProtocolStatusTest,
    testing::Values(
        ProtocolCase{"MissingWhereTheModuleWouldWriteIt", Traced,
                     "none; the applications of standard users cannot make it; capi-install "
                     "fresh makes it for every account"},
        ProtocolCase{"MissingWithoutTheModule",
                     [](FakeMachine& m) { m.System.Put(m.Library(Kind32), m.Vendor32); }, "none"},
        ProtocolCase{"AsInstallMakesIt", [](FakeMachine& m) { Present(m, ProtocolAccess()); },
                     "12 bytes; every account's applications can append to it"},
        ProtocolCase{"ReadOnlyForUsers", [](FakeMachine& m) { Present(m, UsersRead); },
                     "12 bytes; the applications of standard users cannot write it; "
                     "capi-install fresh empties it and lets them append"},
        ProtocolCase{"ItsListCannotBeRead",
                     [](FakeMachine& m) {
                       Present(m, ProtocolAccess());
                       m.System.Unlisted.insert(Protocol32);
                     },
                     "12 bytes; its access list cannot be read: access denied"},
        ProtocolCase{"UnderWine",
                     [](FakeMachine& m) {
                       Present(m, UsersRead);
                       m.System.Wine = true;
                     },
                     "12 bytes; access lists are not kept here (Wine): every application can "
                     "append to it"}),
    CaseName());

TEST(InstallProtocolTest, MakesTheMissingFileForEveryAccountToAppendTo) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.Ship();
  const CommandRun run = machine.Run({"install"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(
      run.Out.ends_with("; the protocol goes to c:\\capi2032.prt (made, empty; every "
                        "account's applications can append to it)\n"))
      << run.Out;
  EXPECT_EQ(machine.System.Contents(Protocol32), Bytes{});
  EXPECT_EQ(machine.System.AccessOf(Protocol32), ProtocolAccess());
}

// What the file holds and who may write it stay as they are; install says when standard
// users cannot.
TEST(InstallProtocolTest, LeavesAFileThatIsThereAsItIs) {
  FakeMachine machine;
  machine.InstallVendor(Kind32);
  machine.Ship();
  machine.System.Put(Protocol32, Bytes(12, 'x'));
  machine.System.SetAccessOf(Protocol32, UsersRead);
  const CommandRun run = machine.Run({"install"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(
      run.Out.ends_with("; the protocol goes to c:\\capi2032.prt (the applications of "
                        "standard users cannot write it; capi-install fresh empties it "
                        "and lets them append)\n"))
      << run.Out;
  EXPECT_EQ(machine.System.Contents(Protocol32), Bytes(12, 'x'));
  EXPECT_EQ(machine.System.AccessOf(Protocol32), UsersRead);
}

class FreshTest : public testing::Test {
 protected:
  // Both modules installed; the 32-bit protocol with records and its rotated file, as Windows
  // leaves a file made in C:\, the 64-bit one missing.
  void SetUp() override {
    machine.InstallBoth();
    machine.System.Remove(Protocol64);
    machine.System.Put(Protocol32, Bytes(12, 'x'));
    machine.System.Put(Rotated32, Bytes(34, 'y'));
    machine.System.Changes = 0;
  }
  FakeMachine machine;
};

TEST_F(FreshTest, EmptiesRemovesTheRotatedFileAndMakesWhatIsMissing) {
  const CommandRun run = machine.Run({"fresh"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out,
            "c:\\capi2032.1.prt: removed\n"
            "c:\\capi2032.prt: emptied; every account's applications can append to it\n"
            "c:\\capi2064.prt: made, empty; every account's applications can append to it\n");
  EXPECT_FALSE(machine.System.Exists(Rotated32));
  EXPECT_EQ(machine.System.Contents(Protocol32), Bytes{});
  // Emptied in place: the same file, and those who could append still can.
  EXPECT_EQ(machine.System.AccessOf(Protocol32), machine.System.DefaultAccess);
  EXPECT_EQ(machine.System.AccessOf(Protocol64), ProtocolAccess());
}

TEST_F(FreshTest, GivesTheListWhereStandardUsersCannotWrite) {
  machine.System.SetAccessOf(Protocol32, UsersRead);
  const CommandRun run = machine.Run({"fresh", "--32"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "c:\\capi2032.1.prt: removed\n"
            "c:\\capi2032.prt: emptied, and given the access list by which every account's "
            "applications can append to it\n");
  EXPECT_EQ(machine.System.AccessOf(Protocol32), ProtocolAccess());
  EXPECT_FALSE(machine.System.Exists(Protocol64));
}

// Where this Windows has no CAPI library of a kind, no application writes its protocol.
TEST_F(FreshTest, MakesNoProtocolWhereThereIsNoLibrary) {
  ASSERT_EQ(machine.Run({"uninstall", "--64"}).Status, 0);
  machine.System.Remove(machine.Library(Kind64));
  const CommandRun run = machine.Run({"fresh"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.find("c:\\capi2064.prt"), std::string::npos) << run.Out;
  EXPECT_FALSE(machine.System.Exists(Protocol64));
  const CommandRun alone = machine.Run({"fresh", "--64"});
  EXPECT_EQ(alone.Status, 0) << alone.Err;
  EXPECT_EQ(alone.Out,
            "no protocol file to empty, and no CAPI library whose module would write one\n");
}

// Wine keeps no lists: none is set, and none is said to be missing.
TEST_F(FreshTest, UnderWineSetsNoList) {
  machine.System.SetAccessOf(Protocol32, UsersRead);
  machine.System.Wine = true;
  const CommandRun run = machine.Run({"fresh", "--32"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("c:\\capi2032.prt: emptied; access lists are not kept here (Wine): "
                         "every application can append to it\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(machine.System.AccessOf(Protocol32), UsersRead);
}

struct FreshFailure {
  const char* Name;
  std::vector<std::string> Arguments;
  std::function<void(FakeMachine&)> Arrange;
  int Status;
  std::string Err;
};

class FreshFailureTest : public FreshTest, public testing::WithParamInterface<FreshFailure> {};

TEST_P(FreshFailureTest, SaysWhatIsLeftToDo) {
  GetParam().Arrange(machine);
  const std::string before = machine.System.Snapshot();
  const CommandRun run = machine.Run(GetParam().Arguments);
  EXPECT_EQ(run.Status, GetParam().Status);
  EXPECT_EQ(run.Err, GetParam().Err);
  if (run.Status == 1) {
    EXPECT_EQ(machine.System.Snapshot(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreshFailureTest,
    testing::Values(
        FreshFailure{"WithoutAdministratorRights",
                     {"fresh"},
                     [](FakeMachine& m) { m.System.Administrator = false; },
                     1,
                     "capi-install: c:\\capi2032.prt: emptying it needs administrator rights "
                     "(run capi-install from a command prompt opened with \"Run as "
                     "administrator\"); nothing changed\n"},
        FreshFailure{"TheOnlyFileCannotBeMade",
                     {"fresh", "--64"},
                     [](FakeMachine& m) { m.System.Failing = {1}; },
                     1,
                     "capi-install: c:\\capi2064.prt: cannot make it: injected failure of change "
                     "1; nothing changed\n"},
        // The rotated file stays, the protocol is emptied all the same.
        FreshFailure{"TheRotatedFileCannotBeRemoved",
                     {"fresh", "--32"},
                     [](FakeMachine& m) { m.System.Failing = {1}; },
                     3,
                     "capi-install: c:\\capi2032.1.prt: cannot remove it: injected failure of "
                     "change 1\n"},
        FreshFailure{"TheListCannotBeGiven",
                     {"fresh", "--32"},
                     [](FakeMachine& m) {
                       m.System.SetAccessOf(Protocol32, UsersRead);
                       m.System.Failing = {3};
                     },
                     3,
                     "capi-install: c:\\capi2032.prt: emptied, but the applications of standard "
                     "users cannot write it, and its access list cannot be set: injected failure "
                     "of change 3\n"},
        FreshFailure{"AnArgumentItDoesNotTake",
                     {"fresh", "TraceAll=0"},
                     [](FakeMachine&) {},
                     2,
                     "capi-install: unexpected argument \"TraceAll=0\"\nTry: capi-install "
                     "--help\n"}),
    CaseName());

}  // namespace

}  // namespace capi_install
