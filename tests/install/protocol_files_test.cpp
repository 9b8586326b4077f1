// The protocol files on a fake Windows: whether an access list lets standard users'
// applications append, taken as Windows takes its entries; what status and install say of
// the files; and fresh, which empties them without taking anyone's right to append away.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/install/case_name.h"
#include "tests/install/install_world.h"
#include "tools/capi-install/protocol_access.h"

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
  std::function<void(InstallWorld&)> Arrange;
  std::string Shown;  // status's line of c:\capi2032.prt
};

void Traced(InstallWorld& world) {
  world.System.Put(world.Library(Kind32), world.Module32);
  world.System.Put(world.Original(Kind32), world.Vendor32);
}

void Present(InstallWorld& world, const AccessList& list) {
  Traced(world);
  world.System.Put(Protocol32, Bytes(12, 'x'));
  world.System.SetAccessOf(Protocol32, list);
}

const AccessList UsersRead =
    List({{true, sid::kAdministrators, rights::kFileAll}, {true, sid::kUsers, kReadAndExecute}});

class ProtocolStatusTest : public testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolStatusTest, SaysWhetherEveryAccountCanAppend) {
  InstallWorld world;
  GetParam().Arrange(world);
  const CommandRun run = world.Run({"status"});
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
                     [](InstallWorld& w) { w.System.Put(w.Library(Kind32), w.Vendor32); }, "none"},
        ProtocolCase{"AsInstallMakesIt", [](InstallWorld& w) { Present(w, ProtocolAccess()); },
                     "12 bytes; every account's applications can append to it"},
        ProtocolCase{"ReadOnlyForUsers", [](InstallWorld& w) { Present(w, UsersRead); },
                     "12 bytes; the applications of standard users cannot write it; "
                     "capi-install fresh empties it and lets them append"},
        ProtocolCase{"ItsListCannotBeRead",
                     [](InstallWorld& w) {
                       Present(w, ProtocolAccess());
                       w.System.Unlisted.insert(Protocol32);
                     },
                     "12 bytes; its access list cannot be read: access denied"},
        ProtocolCase{"UnderWine",
                     [](InstallWorld& w) {
                       Present(w, UsersRead);
                       w.System.Wine = true;
                     },
                     "12 bytes; access lists are not kept here (Wine): every application can "
                     "append to it"}),
    CaseName());

TEST(InstallProtocolTest, MakesTheMissingFileForEveryAccountToAppendTo) {
  InstallWorld world;
  world.InstallVendor(Kind32);
  world.Ship();
  const CommandRun run = world.Run({"install"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(
      run.Out.ends_with("; the protocol goes to c:\\capi2032.prt (made, empty; every "
                        "account's applications can append to it)\n"))
      << run.Out;
  EXPECT_EQ(world.System.Contents(Protocol32), Bytes{});
  EXPECT_EQ(world.System.AccessOf(Protocol32), ProtocolAccess());
}

// What the file holds and who may write it stay as they are; install says when standard
// users cannot.
TEST(InstallProtocolTest, LeavesAFileThatIsThereAsItIs) {
  InstallWorld world;
  world.InstallVendor(Kind32);
  world.Ship();
  world.System.Put(Protocol32, Bytes(12, 'x'));
  world.System.SetAccessOf(Protocol32, UsersRead);
  const CommandRun run = world.Run({"install"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(
      run.Out.ends_with("; the protocol goes to c:\\capi2032.prt (the applications of "
                        "standard users cannot write it; capi-install fresh empties it "
                        "and lets them append)\n"))
      << run.Out;
  EXPECT_EQ(world.System.Contents(Protocol32), Bytes(12, 'x'));
  EXPECT_EQ(world.System.AccessOf(Protocol32), UsersRead);
}

class FreshTest : public testing::Test {
 protected:
  // Both modules installed; the 32-bit protocol with records and its rotated file, as Windows
  // leaves a file made in C:\, the 64-bit one missing.
  void SetUp() override {
    world.InstallBoth();
    world.System.Remove(Protocol64);
    world.System.Put(Protocol32, Bytes(12, 'x'));
    world.System.Put(Rotated32, Bytes(34, 'y'));
    world.System.Changes = 0;
  }
  InstallWorld world;
};

TEST_F(FreshTest, EmptiesRemovesTheRotatedFileAndMakesWhatIsMissing) {
  const CommandRun run = world.Run({"fresh"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out,
            "c:\\capi2032.1.prt: removed\n"
            "c:\\capi2032.prt: emptied; every account's applications can append to it\n"
            "c:\\capi2064.prt: made, empty; every account's applications can append to it\n");
  EXPECT_FALSE(world.System.Exists(Rotated32));
  EXPECT_EQ(world.System.Contents(Protocol32), Bytes{});
  // Emptied in place: the same file, and those who could append still can.
  EXPECT_EQ(world.System.AccessOf(Protocol32), world.System.DefaultAccess);
  EXPECT_EQ(world.System.AccessOf(Protocol64), ProtocolAccess());
}

TEST_F(FreshTest, GivesTheListWhereStandardUsersCannotWrite) {
  world.System.SetAccessOf(Protocol32, UsersRead);
  const CommandRun run = world.Run({"fresh", "--32"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "c:\\capi2032.1.prt: removed\n"
            "c:\\capi2032.prt: emptied, and given the access list by which every account's "
            "applications can append to it\n");
  EXPECT_EQ(world.System.AccessOf(Protocol32), ProtocolAccess());
  EXPECT_FALSE(world.System.Exists(Protocol64));
}

// Where this Windows has no CAPI library of a kind, no application writes its protocol.
TEST_F(FreshTest, MakesNoProtocolWhereThereIsNoLibrary) {
  ASSERT_EQ(world.Run({"uninstall", "--64"}).Status, 0);
  world.System.Remove(world.Library(Kind64));
  const CommandRun run = world.Run({"fresh"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.find("c:\\capi2064.prt"), std::string::npos) << run.Out;
  EXPECT_FALSE(world.System.Exists(Protocol64));
  const CommandRun alone = world.Run({"fresh", "--64"});
  EXPECT_EQ(alone.Status, 0) << alone.Err;
  EXPECT_EQ(alone.Out,
            "no protocol file to empty, and no CAPI library whose module would write one\n");
}

// Wine keeps no lists: none is set, and none is said to be missing.
TEST_F(FreshTest, UnderWineSetsNoList) {
  world.System.SetAccessOf(Protocol32, UsersRead);
  world.System.Wine = true;
  const CommandRun run = world.Run({"fresh", "--32"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("c:\\capi2032.prt: emptied; access lists are not kept here (Wine): "
                         "every application can append to it\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(world.System.AccessOf(Protocol32), UsersRead);
}

struct FreshFailure {
  const char* Name;
  std::vector<std::string> Arguments;
  std::function<void(InstallWorld&)> Arrange;
  int Status;
  std::string Err;
};

class FreshFailureTest : public FreshTest, public testing::WithParamInterface<FreshFailure> {};

TEST_P(FreshFailureTest, SaysWhatIsLeftToDo) {
  GetParam().Arrange(world);
  const std::string before = world.System.Snapshot();
  const CommandRun run = world.Run(GetParam().Arguments);
  EXPECT_EQ(run.Status, GetParam().Status);
  EXPECT_EQ(run.Err, GetParam().Err);
  if (run.Status == 1) {
    EXPECT_EQ(world.System.Snapshot(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreshFailureTest,
    testing::Values(
        FreshFailure{"WithoutAdministratorRights",
                     {"fresh"},
                     [](InstallWorld& w) { w.System.Administrator = false; },
                     1,
                     "capi-install: c:\\capi2032.prt: emptying it needs administrator rights "
                     "(run capi-install from a command prompt opened with \"Run as "
                     "administrator\"); nothing changed\n"},
        FreshFailure{"TheOnlyFileCannotBeMade",
                     {"fresh", "--64"},
                     [](InstallWorld& w) { w.System.Failing = {1}; },
                     1,
                     "capi-install: c:\\capi2064.prt: cannot make it: injected failure of change "
                     "1; nothing changed\n"},
        // The rotated file stays, the protocol is emptied all the same.
        FreshFailure{"TheRotatedFileCannotBeRemoved",
                     {"fresh", "--32"},
                     [](InstallWorld& w) { w.System.Failing = {1}; },
                     3,
                     "capi-install: c:\\capi2032.1.prt: cannot remove it: injected failure of "
                     "change 1\n"},
        FreshFailure{"TheListCannotBeGiven",
                     {"fresh", "--32"},
                     [](InstallWorld& w) {
                       w.System.SetAccessOf(Protocol32, UsersRead);
                       w.System.Failing = {3};
                     },
                     3,
                     "capi-install: c:\\capi2032.prt: emptied, but the applications of standard "
                     "users cannot write it, and its access list cannot be set: injected failure "
                     "of change 3\n"},
        FreshFailure{"AnArgumentItDoesNotTake",
                     {"fresh", "TraceAll=0"},
                     [](InstallWorld&) {},
                     2,
                     "capi-install: unexpected argument \"TraceAll=0\"\nTry: capi-install "
                     "--help\n"}),
    CaseName());

}  // namespace
