// The exported entry points called directly, with the simulated library behind the
// fake platform as C2032ORG.DLL and the protocol in a scratch file.
#pragma once

#include "interposer/entry_points.h"
#include "interposer/module_entry.h"
#include "testing/sim_capi/sim_fake_target.h"
#include "testing/sim_capi/sim_library.h"
#include "tests/entry/entry_cases.h"
#include "tests/interposer/interposer_fixture.h"

namespace entry {

// The module's own exports, as an application resolves them.
inline const capi::TargetEntryPoints kExported = {
#define CAPI_EXPORTED(ordinal, name, missing, parameters, arguments) &name,
    CAPI_ENTRY_POINTS(CAPI_EXPORTED)
#undef CAPI_EXPORTED
};

// The interposer's fixture with the simulated library as C2032ORG.DLL.
class EntryTest : public InterposerTest {
 protected:
  void SetUp() override {
    InterposerTest::SetUp();
    sim::InstallAsFakeTarget();
    world_ = {kExported, sim::Reset(), &sim::QueueMessage};
  }

  void Attach(uint8_t traceAll = 1, uint8_t closeProt = 1, uint8_t traceContext = 0) {
    SetOptions(traceAll, 1, closeProt, traceContext);
    ASSERT_TRUE(interposer::ModuleEntry(interposer::kProcessAttach));
  }

  World world_{};
};

}  // namespace entry
