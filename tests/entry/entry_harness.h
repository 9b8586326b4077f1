// One test's trace module with the simulated library behind it, and the protocol they
// leave, natively or under Wine: each behaviour of the entry points is written once against
// it and runs in both.
//   Natively (entry_harness_native.cpp): the module's entry points called directly, the
//   simulated library behind the fake platform as C2032ORG.DLL, the protocol in the
//   scratch folder.
//   Under Wine (tests/wine/entry_harness_wine.cpp): a copy of the built module (CAPI2032.dll,
//   or CAPI2064.dll in the 64-bit build) with its option bytes as given, beside the
//   simulated library under the original's name in the scratch folder, loaded by its full
//   path as an application loads its CAPI library; the protocol at c:\capi2032.prt
//   (c:\capi2064.prt).
#pragma once

#include <gtest/gtest.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "testing/support/option_bytes.h"
#include "testing/support/scratch_folder.h"
#include "tests/entry/entry_cases.h"

namespace entry {

// The library behind the module.
enum class Original {
  kSimulated,
  kLackingEveryName,  // loads, but exports none of the eleven names
};

class EntryTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the module with its option bytes as given and the original behind it; the
  // protocol file is new.
  void Load(const support::OptionBytes& options = {}, Original original = Original::kSimulated);
  // The module's last detachment: the tracer unbinds and closes the protocol file.
  void Unload();
  // The protocol file's bytes.
  std::string Protocol() const;

  // The rounds of the tests of threads calling at once: fewer under Wine, where every
  // write of the file goes through its server.
  static const int kThreadRounds;

  support::ScratchFolder folder_{"capi-entry"};
  Installation installed_{};
#if defined(_WIN32)
  HMODULE tracer_ = nullptr;
#endif
};

}  // namespace entry
