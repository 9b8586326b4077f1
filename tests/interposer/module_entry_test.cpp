#include <atomic>
#include <thread>
#include <vector>

#include "capi/entry_points.h"
#include "interposer_fixture.h"
#include "platform/library.h"
#include "protocol/protocol_writer.h"

namespace {

using namespace interposer;
using ModuleEntryTest = InterposerTest;

std::vector<std::string> ResolveEvents() {
  std::vector<std::string> events;
  for (const capi::EntryPointInfo& entry : capi::kEntryPoints) {
    events.push_back("resolve " + std::string(entry.Name));
  }
  return events;
}

void Write(CapiTracer* tracer, std::string_view text) {
  protocol::ProtocolWriter::Record record(tracer->Writer);
  record.Text().Put(text);
}

TEST_F(ModuleEntryTest, FirstAttachmentBindsAndOpensTheProtocol) {
  EXPECT_TRUE(ModuleEntry(kProcessAttach));
  ASSERT_NE(ReadyTracer(), nullptr);
  EXPECT_TRUE(ReadyTracer()->Bound());
  EXPECT_TRUE(ReadyTracer()->Writer.IsOpen());
  EXPECT_TRUE(ProtocolExists());
  EXPECT_EQ(Protocol(), "");
  EXPECT_NE(ReadyTracer()->Target.CAPI_MANUFACTURER, nullptr);
}

// The heap aligns to 8 bytes only; the tracer asks for more.
TEST_F(ModuleEntryTest, TracerIsAlignedAsItsTypeAsks) {
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ReadyTracer()) % alignof(CapiTracer), 0u);
}

TEST_F(ModuleEntryTest, MissingLibraryRefusesTheAttachmentAndWritesNothing) {
  fake::RefuseLoad(true);
  EXPECT_FALSE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(ReadyTracer(), nullptr);
  CapiTracer* const unbound = State.TracerMade;  // stays until the detachment
  ASSERT_NE(unbound, nullptr);
  EXPECT_FALSE(unbound->Bound());
  EXPECT_FALSE(unbound->Writer.IsOpen());
  EXPECT_EQ(fake::Events(), (std::vector<std::string>{"allocate", "load"}));
  EXPECT_FALSE(ProtocolExists());

  ModuleEntry(kProcessDetach);  // the platform's answer to a refused attachment
  EXPECT_EQ(State.TracerMade.load(), nullptr);
  EXPECT_EQ(fake::Events().back(), "free");
  EXPECT_FALSE(ProtocolExists());
}

TEST_F(ModuleEntryTest, FailedAllocationRefusesForGood) {
  fake::FailAllocation(true);
  EXPECT_FALSE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(ReadyTracer(), nullptr);
  EXPECT_TRUE(State.TracerCreated);
  fake::FailAllocation(false);
  EXPECT_FALSE(ModuleEntry(kProcessAttach));  // no second try
  EXPECT_EQ(ReadyTracer(), nullptr);
  EXPECT_EQ(fake::Events(), (std::vector<std::string>{"allocate"}));
}

TEST_F(ModuleEntryTest, FurtherAttachmentsShareTheTracerUntilTheLastDetachment) {
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  CapiTracer* first = ReadyTracer();
  EXPECT_TRUE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(ReadyTracer(), first);
  EXPECT_EQ(State.AttachCount, 2u);

  ModuleEntry(kProcessDetach);
  EXPECT_EQ(ReadyTracer(), first);
  EXPECT_EQ(fake::LoadedCount(), 1);
  ModuleEntry(kProcessDetach);
  EXPECT_EQ(ReadyTracer(), nullptr);
  EXPECT_EQ(fake::LoadedCount(), 0);
}

TEST_F(ModuleEntryTest, NoTracerIsMadeAfterDestruction) {
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  ModuleEntry(kProcessDetach);
  fake::ClearEvents();
  EXPECT_FALSE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(ReadyTracer(), nullptr);
  EXPECT_TRUE(fake::Events().empty());
}

TEST_F(ModuleEntryTest, ThreadNotificationsChangeNothing) {
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  CapiTracer* tracer = ReadyTracer();
  fake::ClearEvents();
  ModuleEntry(kThreadAttach);
  ModuleEntry(kThreadDetach);
  ModuleEntry(kThreadDetach);
  EXPECT_EQ(ReadyTracer(), tracer);
  EXPECT_EQ(State.AttachCount, 1u);
  EXPECT_TRUE(fake::Events().empty());
}

TEST_F(ModuleEntryTest, MissingExportLeavesItsSlotNull) {
  fake::SetExport("CAPI_GET_PROFILE", nullptr);
  EXPECT_TRUE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(ReadyTracer()->Target.CAPI_GET_PROFILE, nullptr);
  EXPECT_NE(ReadyTracer()->Target.CAPI_GET_SERIAL_NUMBER, nullptr);
  EXPECT_NE(ReadyTracer()->Target.CAPI_INSTALLED, nullptr);
}

// At the end of the process the other threads were stopped wherever they were; the
// tracer and what it holds are left to the system.
using ProcessEndTest = ModuleEntryTest;

TEST_F(ProcessEndTest, WritesTheWholeRecordsAndReleasesNothing) {
  SetOptions({.CloseProt = 0});
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  CapiTracer* tracer = ReadyTracer();
  Write(tracer, "\nkept\n");
  fake::ClearEvents();
  ModuleEntry(kProcessDetach, true);
  EXPECT_EQ(Protocol(), "\r\nkept\r\n");
  EXPECT_TRUE(fake::Events().empty());  // neither released nor freed
  EXPECT_EQ(ReadyTracer(), tracer);
  Write(tracer, "\nfrom a thread not yet stopped\n");
  EXPECT_EQ(Protocol(), "\r\nkept\r\n");
}

TEST_F(ProcessEndTest, WritesTheFinishedRecordsWhileAStoppedThreadHoldsTheRecordLock) {
  SetOptions({.CloseProt = 0});
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  CapiTracer* tracer = ReadyTracer();
  Write(tracer, "\nwaiting in the write buffer\n");
  std::atomic<bool> holding{false}, release{false};
  std::thread stopped([&] {
    protocol::ProtocolWriter::Record record(tracer->Writer);  // a thread stopped inside it
    record.Text().Put(std::string(5000, 'h'));  // too long to compose on its own: locked
    holding = true;
    while (!release) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  ModuleEntry(kProcessDetach, true);
  EXPECT_EQ(Protocol(), "\r\nwaiting in the write buffer\r\n");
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
    tracerAtFirstResolve = ReadyTracer() != nullptr;
  });
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  std::vector<std::string> expected = {"allocate", "load"};
  for (const std::string& e : ResolveEvents()) expected.push_back(e);
  EXPECT_EQ(fake::Events(), expected);
  EXPECT_TRUE(fileAtFirstResolve);
  EXPECT_FALSE(tracerAtFirstResolve);

  fake::ClearEvents();
  ModuleEntry(kProcessDetach);
  EXPECT_EQ(fake::Events(), (std::vector<std::string>{"release", "free"}));
  EXPECT_EQ(ReadyTracer(), nullptr);
}

}  // namespace
