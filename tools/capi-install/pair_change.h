// The changes of install and uninstall in one module's system folder, taken step by step,
// each step checked, and taken back when a later step fails. At every moment the folder
// holds a working CAPI library under the name that applications load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/capi-install/install_system.h"
#include "tools/capi-install/library_pair.h"
#include "tools/capi-install/protocol_files.h"

namespace capi_install {

class PairChange {
 public:
  virtual ~PairChange() = default;
  // Does the steps, stopping at the first that fails; empty on success, else a line
  // naming the file.
  virtual std::string Apply(InstallSystem& system) = 0;
  // Takes back the steps done, newest first; a line for each that could not be taken back.
  virtual std::vector<std::string> Undo(InstallSystem& system) = 0;
  // Once every change was applied: tidies up; a line for what could not be tidied.
  virtual std::vector<std::string> Finish(InstallSystem&) { return {}; }
  // What the change did, for the user.
  virtual std::string Done() const = 0;
};

// Puts MODULE (the trace module, options set) in front of the pair's CAPI library: the
// protocol file is made where PROTOCOL says there is none, the library gets the original's
// name as a second name, then the module replaces the first.
std::unique_ptr<PairChange> InstallChange(const LibraryPair& pair, Bytes module,
                                          ProtocolFiles protocol);

// Renames the original back over the trace module, keeping the module under a temporary
// second name until every change succeeded.
std::unique_ptr<PairChange> UninstallChange(const LibraryPair& pair);

struct ChangeOutcome {
  bool Applied = false;            // every change is done
  bool Undone = true;              // when not applied: every step was taken back
  std::vector<std::string> Lines;  // failures and what is left to do by hand
};

// Applies every change or, when one fails, takes back all steps done before.
ChangeOutcome ApplyAll(InstallSystem& system,
                       const std::vector<std::unique_ptr<PairChange>>& changes);

}  // namespace capi_install
