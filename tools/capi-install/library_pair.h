// What a system folder holds for one kind of module, the pair of its files: the CAPI library
// under the name that applications load, and the library renamed for the trace module in
// front of it.
#pragma once

#include <string>
#include <vector>

#include "tools/capi-install/install_system.h"
#include "tools/capi-install/module_kinds.h"

namespace capi_install {

struct LibraryFile {
  // The file as it is spelled in the folder, or under its usual name if absent.
  std::string Path;   // as this process reaches it
  std::string Shown;  // as the user knows it, for messages
  bool Present = false;
  bool Ours = false;       // it is the trace module
  std::string ReadError;   // why a present file could not be read
  std::string Unloadable;  // why the applications of its kind cannot load it (MachineProblem)
  Bytes Contents;
};

enum class PairState {
  NoLibrary,  // neither file
  Untraced,   // the CAPI library alone
  Traced,     // the trace module in front of the CAPI library
  Unusual,    // any other combination; Describe says which
};

struct LibraryPair {
  const ModuleKind* Kind = nullptr;
  SystemFolder Folder;
  LibraryFile Library;   // CAPI2032.DLL
  LibraryFile Original;  // C2032ORG.DLL
  // The first file that could not be read, with the reason; empty when both were read.
  std::string Error;

  PairState State() const;
  // "traced", "not traced", ... for the status.
  std::string Describe() const;
};

// Empty when CONTENTS is a DLL for the applications of KIND, else why not: "is not a DLL
// (no PE header)", "is built for 32-bit (x86), not for 64-bit applications".
std::string MachineProblem(const Bytes& contents, const ModuleKind& kind);

// Reads both files of KIND in FOLDER.
LibraryPair ExamineLibraryPair(InstallSystem& system, const ModuleKind& kind,
                               const SystemFolder& folder);

// Every kind whose folder this Windows has, in the order of ModuleKinds.
std::vector<LibraryPair> ExamineLibraryPairs(InstallSystem& system);

}  // namespace capi_install
