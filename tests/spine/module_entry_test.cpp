#include <atomic>
#include <thread>
#include <vector>

#include "protocol/protocol_writer.h"

#include "spine_fixture.h"

namespace {

using ModuleEntryTest = SpineTest;

std::vector<std::string> ResolveEvents() {
  std::vector<std::string> events;
  for (const char* name : kTargetEntryPointNames) events.push_back(std::string("resolve ") + name);
  return events;
}

TEST_F(ModuleEntryTest, FirstAttachmentBindsAndOpensTheProtocol) {
  EXPECT_EQ(ModuleEntry(kProcessAttach), 1);
  ASSERT_NE(TracerInstance, nullptr);
  EXPECT_EQ(TracerInstance->Bound, 1u);
  EXPECT_EQ(TracerInstance->WantBound, 1u);
  EXPECT_NE(TracerInstance->ProtocolStream, nullptr);
  EXPECT_EQ(TracerInstance->ProtocolCursor, TracerInstance->ProtocolBuffer);
  EXPECT_TRUE(ProtocolExists());
  EXPECT_EQ(Protocol(), "");
  EXPECT_NE(TracerInstance->Target.CAPI_MANUFACTURER, nullptr);
}

TEST_F(ModuleEntryTest, MissingLibraryRefusesTheAttachmentAndWritesNothing) {
  fake::RefuseLoad(true);
  EXPECT_EQ(ModuleEntry(kProcessAttach), 0);
  ASSERT_NE(TracerInstance, nullptr);  // the unbound tracer stays until the detachment
  EXPECT_EQ(TracerInstance->Bound, 0u);
  EXPECT_EQ(TracerInstance->ProtocolStream, nullptr);
  EXPECT_EQ(fake::Events(), (std::vector<std::string>{"allocate", "load"}));
  EXPECT_FALSE(ProtocolExists());

  ModuleEntry(kProcessDetach);  // the platform's answer to a refused attachment
  EXPECT_EQ(TracerInstance, nullptr);
  EXPECT_EQ(fake::Events().back(), "free");
  EXPECT_FALSE(ProtocolExists());
}

TEST_F(ModuleEntryTest, FailedAllocationRefusesForGood) {
  fake::FailAllocation(true);
  EXPECT_EQ(ModuleEntry(kProcessAttach), 0);
  EXPECT_EQ(TracerInstance, nullptr);
  EXPECT_EQ(TracerCreated, 1u);
  fake::FailAllocation(false);
  EXPECT_EQ(ModuleEntry(kProcessAttach), 0);  // no second try
  EXPECT_EQ(TracerInstance, nullptr);
  EXPECT_EQ(fake::Events(), (std::vector<std::string>{"allocate"}));
}

TEST_F(ModuleEntryTest, FurtherAttachmentsShareTheTracerUntilTheLastDetachment) {
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  CapiTracer* first = TracerInstance;
  EXPECT_EQ(ModuleEntry(kProcessAttach), 1);
  EXPECT_EQ(TracerInstance, first);
  EXPECT_EQ(AttachCount, 2u);

  ModuleEntry(kProcessDetach);
  EXPECT_EQ(TracerInstance, first);
  EXPECT_EQ(fake::LoadedCount(), 1);
  ModuleEntry(kProcessDetach);
  EXPECT_EQ(TracerInstance, nullptr);
  EXPECT_EQ(fake::LoadedCount(), 0);
}

TEST_F(ModuleEntryTest, NoTracerIsMadeAfterDestruction) {
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  ModuleEntry(kProcessDetach);
  fake::ClearEvents();
  EXPECT_EQ(ModuleEntry(kProcessAttach), 0);
  EXPECT_EQ(TracerInstance, nullptr);
  EXPECT_TRUE(fake::Events().empty());
}

TEST_F(ModuleEntryTest, ThreadNotificationsChangeNothing) {
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  CapiTracer* tracer = TracerInstance;
  fake::ClearEvents();
  ModuleEntry(kThreadAttach);
  ModuleEntry(kThreadDetach);
  ModuleEntry(kThreadDetach);
  EXPECT_EQ(TracerInstance, tracer);
  EXPECT_EQ(AttachCount, 1u);
  EXPECT_TRUE(fake::Events().empty());
}

TEST_F(ModuleEntryTest, MissingExportLeavesItsSlotNull) {
  fake::SetExport("CAPI_GET_PROFILE", nullptr);
  EXPECT_EQ(ModuleEntry(kProcessAttach), 1);
  EXPECT_EQ(TracerInstance->Target.CAPI_GET_PROFILE, nullptr);
  EXPECT_NE(TracerInstance->Target.CAPI_GET_SERIAL_NUMBER, nullptr);
  EXPECT_NE(TracerInstance->Target.CAPI_INSTALLED, nullptr);
}

// At the end of the process the other threads were stopped wherever they were; the
// tracer and what it holds are left to the system.
class ProcessEndTest : public ModuleEntryTest {
 protected:
  void TearDown() override {
    if (TracerInstance != nullptr) {  // what the system would reclaim
      DestroyTracer(TracerInstance);
      TracerInstance->~CapiTracer();
      PlatformFree(TracerInstance);
      TracerInstance = nullptr;
    }
    ModuleEntryTest::TearDown();
  }
};

TEST_F(ProcessEndTest, WritesTheWholeRecordsAndReleasesNothing) {
  SetOptions(1, 1, 0);
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  CapiTracer* tracer = TracerInstance;
  ProtPrint(tracer, "\nkept\n");
  fake::ClearEvents();
  ModuleEntry(kProcessDetach, true);
  EXPECT_EQ(Protocol(), "\r\nkept\r\n");
  EXPECT_TRUE(fake::Events().empty());  // neither released nor freed
  EXPECT_EQ(TracerInstance, tracer);
  ProtPrint(tracer, "\nfrom a thread not yet stopped\n");
  EXPECT_EQ(Protocol(), "\r\nkept\r\n");
}

TEST_F(ProcessEndTest, WritesNothingWhileAStoppedThreadHoldsTheRecordLock) {
  SetOptions(1, 1, 0);
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  CapiTracer* tracer = TracerInstance;
  ProtPrint(tracer, "\nwaiting in the write buffer\n");
  std::atomic<bool> holding{false}, release{false};
  std::thread stopped([&] {
    RecordGuard guard(tracer);  // stands for a thread stopped inside a record
    holding = true;
    while (!release) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  ModuleEntry(kProcessDetach, true);
  EXPECT_EQ(Protocol(), "");  // its buffer may be half written: nothing rather than twice
  release = true;
  stopped.join();
}

// At the first resolve the library is loaded and the file open, but the tracer is
// not yet published.
bool fileAtFirstResolve = false;
bool tracerAtFirstResolve = true;
std::string protocolPath;

TEST_F(ModuleEntryTest, StartAndEndHappenInTheirOrder) {
  protocolPath = path_;
  fake::OnResolve([](const char* name) {
    if (std::string(name) != "CAPI_REGISTER") return;
    fileAtFirstResolve = std::filesystem::exists(protocolPath);
    tracerAtFirstResolve = TracerInstance != nullptr;
  });
  ASSERT_EQ(ModuleEntry(kProcessAttach), 1);
  std::vector<std::string> expected = {"allocate", "load"};
  for (const std::string& e : ResolveEvents()) expected.push_back(e);
  EXPECT_EQ(fake::Events(), expected);
  EXPECT_TRUE(fileAtFirstResolve);
  EXPECT_FALSE(tracerAtFirstResolve);

  fake::ClearEvents();
  ModuleEntry(kProcessDetach);
  EXPECT_EQ(fake::Events(), (std::vector<std::string>{"release", "free"}));
  EXPECT_EQ(TracerInstance, nullptr);
}

}  // namespace
