#include <filesystem>

#include "interposer/entry_points.h"
#include "interposer/module_entry.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/sim_capi/sim_fake_target.h"
#include "testing/sim_capi/sim_library.h"
#include "testing/support/linked_module.h"
#include "testing/support/whole_file.h"
#include "tests/entry/entry_harness.h"

namespace entry {

namespace {

// The module's own exports, as an application resolves them.
const capi::TargetEntryPoints kExported = {
#define CAPI_EXPORTED(ordinal, name, missing, parameters, arguments) &name,
    CAPI_ENTRY_POINTS(CAPI_EXPORTED)
#undef CAPI_EXPORTED
};

std::string ProtocolPath(const support::ScratchFolder& folder) {
  return folder.File("capi2032.prt");
}

}  // namespace

const int EntryTest::kThreadRounds = 500;

void EntryTest::SetUp() {
  support::LoadModuleAfresh(ProtocolPath(folder_));
  sim::InstallAsFakeTarget();
  installed_ = {kExported, sim::Reset(), &sim::QueueMessage};
}

void EntryTest::TearDown() {
  support::UnloadModule();
}

void EntryTest::Load(const support::OptionBytes& options, Original original) {
  Unload();
  std::filesystem::remove(ProtocolPath(folder_));
  support::SetModuleOptions(options);
  if (original == Original::kLackingEveryName) {
    for (const capi::EntryPointInfo& entry : capi::kEntryPoints) {
      fake::SetExport(std::string(entry.Name), nullptr);
    }
  }
  ASSERT_TRUE(interposer::ModuleEntry(interposer::kProcessAttach));
}

void EntryTest::Unload() {
  interposer::ResetModuleState();
}

std::string EntryTest::Protocol() const {
  return support::ReadWholeFile(ProtocolPath(folder_));
}

}  // namespace entry
