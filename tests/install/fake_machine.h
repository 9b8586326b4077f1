// A fake 64-bit (or 32-bit) Windows with a vendor's CAPI libraries in its system folders and
// the trace modules shipped beside capi-install, and capi-install run on it.
#pragma once

#include <string>
#include <vector>

#include "capi/version.h"
#include "testing/support/option_bytes.h"
#include "tests/install/fake_system.h"

namespace capi_install {

// The start of a Windows program or DLL for MACHINE.
Bytes PeFile(uint16_t machine);
// The fixtures' machine: 64-bit (x64) for a tag that starts with "64", else 32-bit (x86).
uint16_t MachineOfTag(const std::string& tag);

// A trace module: a PE file with every option's record, value bytes as given, of this
// release or of the one VERSION names.
Bytes TraceModuleFile(const std::string& tag, const support::OptionBytes& bytes = {},
                      const std::string& version = CAPI_VERSION_TEXT);
// A trace module of an earlier release: the first three option records only.
Bytes EarlierTraceModuleFile();
// A vendor's CAPI library, with a version resource when VERSION is given.
Bytes VendorLibrary(const std::string& tag, const std::string& version = "");

struct CommandRun {
  int Status;
  std::string Out;
  std::string Err;
};

class FakeMachine {
 public:
  explicit FakeMachine(bool sixtyFourBit = true);

  // The vendor's library of KIND in its system folder under the name as spelled.
  void InstallVendor(const ModuleKind& kind, const std::string& spelled = "");
  // The trace modules in the distribution: CAPI2032.dll beside capi-install, CAPI2064.dll
  // in the win64 folder beside.
  void Ship(bool with64 = true);
  // Both vendor's libraries, the modules shipped and capi-install install run.
  void InstallBoth();

  CommandRun Run(const std::vector<std::string>& arguments);

  // The system folder's path of a file of KIND.
  std::string Library(const ModuleKind& kind) const;
  std::string Original(const ModuleKind& kind) const;

  // After every change: each kind whose vendor library was put in place has a working CAPI
  // library under the name that applications load, the vendor's own or the trace module in
  // front of it. Lines for each moment it did not.
  void WatchCapi();
  std::vector<std::string> Broken;

  FakeSystem System;
  Bytes Module32 = TraceModuleFile("32");
  Bytes Module64 = TraceModuleFile("64");
  Bytes Vendor32 = VendorLibrary("32", "2.0.3.32");
  Bytes Vendor64 = VendorLibrary("64", "2.0.3.64");

 private:
  std::vector<const ModuleKind*> vendors_;
};

inline const ModuleKind& Kind32 = ModuleKinds[0];
inline const ModuleKind& Kind64 = ModuleKinds[1];

}  // namespace capi_install
