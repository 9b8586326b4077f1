// What capi-install needs of Windows: the system folders, the rights of the process, and a
// few file operations whose failures come back with their kind and the system's words.
// The Win32 form is install_system_win32.cpp; the tests put a fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/capi-install/module_kinds.h"
#include "tools/zip/zip_writer.h"

namespace capi_install {

using Bytes = std::vector<uint8_t>;

enum class Failure { None, Missing, InUse, Denied, Other };

struct Outcome {
  Failure Kind = Failure::None;
  std::string Reason;  // the system's own words when Kind is not None
  bool Ok() const { return Kind == Failure::None; }
};

struct SystemFolder {
  std::string Path;   // as this process reaches it
  std::string Shown;  // as the user knows it (System32 where a 32-bit process says Sysnative)
};

struct VersionFacts {
  std::string FileVersion;  // "1.0.0.1"
  std::string Company;      // empty when the resource names none
};

// One entry of a file's access list: whom it lets in (or keeps out), for what rights.
struct AccessEntry {
  bool Allow = true;
  std::string Sid;           // "S-1-5-32-545"
  uint32_t Rights = 0;       // the access mask
  bool InheritOnly = false;  // only for what is made inside a folder
  bool operator==(const AccessEntry&) const = default;
};

struct AccessList {
  bool Open = false;  // no list at all: everyone may do everything
  std::vector<AccessEntry> Entries;
  bool operator==(const AccessList&) const = default;
};

class InstallSystem {
 public:
  virtual ~InstallSystem() = default;

  // The folder that holds the CAPI library of KIND; none when this Windows has no such
  // folder (64-bit on 32-bit Windows).
  virtual std::optional<SystemFolder> CapiFolder(const ModuleKind& kind) = 0;
  // The folder of the running capi-install.exe.
  virtual std::string ProgramFolder() = 0;
  virtual bool AdministratorRights() = 0;

  // The name of the file in FOLDER that NAME means, spelled as it is there; empty when
  // there is no such file.
  virtual std::string ExistingName(const std::string& folder, const std::string& name) = 0;
  // Names of the files in FOLDER; none when FOLDER is not a folder.
  virtual std::optional<std::vector<std::string>> FileNames(const std::string& folder) = 0;
  // At most LIMIT bytes from the start of the file.
  virtual Outcome Read(const std::string& path, Bytes& bytes, std::size_t limit = SIZE_MAX) = 0;
  virtual std::optional<uint64_t> Size(const std::string& path) = 0;
  virtual std::optional<VersionFacts> Version(const std::string& path) = 0;
  // Opens the file for changing with no sharing and closes it again: InUse while another
  // process holds it open or has it loaded.
  virtual Outcome CheckUnused(const std::string& path) = 0;

  // The changes. A new name made in FOLDER is returned through PATH.
  virtual Outcome WriteTemporary(const std::string& folder, const Bytes& bytes,
                                 std::string& path) = 0;
  virtual Outcome LinkTemporary(const std::string& existing, const std::string& folder,
                                std::string& path) = 0;
  // Fails when PATH exists.
  virtual Outcome WriteNew(const std::string& path, const Bytes& bytes) = 0;
  // A second name for the file EXISTING; fails when LINK exists.
  virtual Outcome Link(const std::string& existing, const std::string& link) = 0;
  // Renames FROM to TO in one step, replacing the file TO.
  virtual Outcome Replace(const std::string& from, const std::string& to) = 0;
  virtual Outcome Remove(const std::string& path) = 0;

  // Whether files keep the access lists given them. Wine keeps none: it makes a Unix mode of
  // a list, and reads back one of its own making; all its programs run as one Unix user.
  virtual bool AccessListsKept() = 0;
  // The protocol files. They are opened as themselves: a link at their path is refused.
  // A new empty file with LIST as its access list, which nothing around it adds to; fails
  // when PATH exists.
  virtual Outcome WriteNewShared(const std::string& path, const AccessList& list) = 0;
  virtual Outcome ReadAccess(const std::string& path, AccessList& list) = 0;
  virtual Outcome SetAccess(const std::string& path, const AccessList& list) = 0;
  // Cuts the file to no bytes, in place: its access list and those who hold it open keep it.
  virtual Outcome Empty(const std::string& path) = 0;
  // The file's first SIZE bytes (fewer when it has fewer), handed to TAKE piece by piece.
  virtual Outcome ReadPieces(const std::string& path, uint64_t size,
                             const std::function<void(std::string_view)>& take) = 0;
  // Writes PATH beside it with PRODUCE, then moves it into its place, replacing what was
  // there; when PRODUCE returns false, or a write fails, nothing is left of it.
  virtual Outcome WriteWhole(const std::string& path,
                             const std::function<bool(ByteSink&)>& produce) = 0;

  // "10.0.19045.3803 (Windows 10 Pro 22H2), 64-bit".
  virtual std::string WindowsVersion() = 0;
  virtual CivilTime Now() = 0;
};

inline std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  return path;
}

// Whether NAME ends in SUFFIX (given in lower case), its letters in any case, as Windows
// compares names of files.
inline bool EndsInIgnoringCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = name[name.size() - suffix.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i]) return false;
  }
  return true;
}

// The last part of a path.
inline std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace capi_install
