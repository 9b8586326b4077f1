// Each module's protocol files: the one it appends to, made for every account where it is
// missing, and the one it renamed away at its ProtLimit; what status says of them, and
// capi-install fresh, which empties them without taking any account's rights away.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/capi-install/install_system.h"
#include "tools/capi-install/library_pair.h"
#include "tools/capi-install/module_kinds.h"

namespace capi_install {

struct ProtocolFiles {
  std::optional<uint64_t> Size;  // none: there is no such file
  std::optional<uint64_t> RotatedSize;
  bool ListsKept = true;            // false under Wine: every application may append
  std::optional<bool> UsersAppend;  // none when there is no file or its list cannot be read
  std::string AccessError;          // why its list cannot be read
};

ProtocolFiles ExamineProtocol(InstallSystem& system, const ModuleKind& kind);

// What status shows beside the protocol file: "6013 bytes; every account's applications can
// append to it", with what to do when they cannot; of a missing one only where the module is
// installed (TRACED) and would write it.
std::string ProtocolText(const ProtocolFiles& files, bool traced);

// A note for install's line of a module, empty when there is nothing to say: the file was
// made (MADE) or standard users cannot write it.
std::string ProtocolNote(const ProtocolFiles& files, bool made);

// capi-install fresh for the modules of SLOTS: removes the rotated files and empties the
// protocol files, so that every account's applications can append to them, and makes those
// that are missing where there is a CAPI library to trace. Returns the exit status.
int Fresh(InstallSystem& system, const std::vector<LibraryPair>& pairs, std::ostream& out,
          std::ostream& err);

}  // namespace capi_install
