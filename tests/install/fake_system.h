// An in-memory Windows for capi-install's logic: folders of files whose names are compared
// without regard to case but kept as spelled, hard links, the rights of the process, files in
// use, and failures injected into any change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tools/capi-install/install_system.h"

namespace capi_install {

class FakeSystem : public InstallSystem {
 public:
  // 64-bit Windows unless told otherwise: the 32-bit CAPI in C:\Windows\SysWOW64, the 64-bit
  // one in C:\Windows\Sysnative (shown as System32); capi-install in C:\dist\win32.
  explicit FakeSystem(bool sixtyFourBit = true);

  static constexpr char Folder32[] = "C:\\Windows\\SysWOW64";
  static constexpr char Folder64[] = "C:\\Windows\\Sysnative";
  static constexpr char Program[] = "C:\\dist\\win32";

  // Where the 32-bit CAPI lives on this Windows.
  const char* CapiFolder32() const { return sixtyFourBit_ ? Folder32 : Folder32On32; }
  static constexpr char Folder32On32[] = "C:\\Windows\\System32";

  void AddFolder(const std::string& folder);
  // A new file (a new identity) under PATH, replacing what was there, with DefaultAccess. Its
  // version resource is the text "{version V C}" in its contents: file version V, company C.
  void Put(const std::string& path, const Bytes& contents);
  // The access list of the file at PATH, which must exist.
  AccessList AccessOf(const std::string& path) const;
  void SetAccessOf(const std::string& path, const AccessList& list);
  bool Exists(const std::string& path) const;
  Bytes Contents(const std::string& path) const;
  // Whether the two names are one file.
  bool SameFile(const std::string& a, const std::string& b) const;
  // Every name as spelled, its file's identity and contents: equal snapshots mean that
  // nothing changed, not even which file a name stands for.
  std::string Snapshot() const;

  bool Administrator = true;
  // What a file gets that is made without a list of its own: what Windows gives a file made
  // in the root of C:, by inheritance from it (users read, authenticated users change).
  AccessList DefaultAccess;
  // Paths (any case) whose access lists, or whose contents, cannot be read.
  std::set<std::string> Unlisted;
  std::set<std::string> Unreadable;
  bool Wine = false;  // keeps no access lists
  std::string Windows = "10.0.19045.3803 (Windows 10 Pro 22H2), 64-bit";
  std::set<std::string> InUse;  // paths (any case) that another process holds
  // Changes (writes, links, renames, removals) counted from 1; those in Failing fail with
  // FailWith. Checked is called after every change that was made.
  std::set<int> Failing;
  Failure FailWith = Failure::Other;
  // Writes among the changes that report success but leave only half of the bytes;
  // Truncated tells whether one did.
  std::set<int> Truncating;
  bool Truncated = false;
  int Changes = 0;
  std::function<void()> Checked;

  std::optional<SystemFolder> CapiFolder(const ModuleKind& kind) override;
  std::string ProgramFolder() override { return Program; }
  bool AdministratorRights() override { return Administrator; }
  std::string ExistingName(const std::string& folder, const std::string& name) override;
  std::optional<std::vector<std::string>> FileNames(const std::string& folder) override;
  Outcome Read(const std::string& path, Bytes& bytes, std::size_t limit) override;
  std::optional<uint64_t> Size(const std::string& path) override;
  std::optional<VersionFacts> Version(const std::string& path) override;
  Outcome CheckUnused(const std::string& path) override;
  Outcome WriteTemporary(const std::string& folder, const Bytes& bytes, std::string& path) override;
  Outcome LinkTemporary(const std::string& existing, const std::string& folder,
                        std::string& path) override;
  Outcome WriteNew(const std::string& path, const Bytes& bytes) override;
  Outcome Link(const std::string& existing, const std::string& link) override;
  Outcome Replace(const std::string& from, const std::string& to) override;
  Outcome Remove(const std::string& path) override;
  bool AccessListsKept() override { return !Wine; }
  Outcome WriteNewShared(const std::string& path, const AccessList& list) override;
  Outcome ReadAccess(const std::string& path, AccessList& list) override;
  Outcome SetAccess(const std::string& path, const AccessList& list) override;
  Outcome Empty(const std::string& path) override;
  Outcome ReadPieces(const std::string& path, uint64_t size,
                     const std::function<void(std::string_view)>& take) override;
  Outcome WriteWhole(const std::string& path,
                     const std::function<bool(ByteSink&)>& produce) override;
  std::string WindowsVersion() override { return Windows; }
  CivilTime Now() override { return {2026, 12, 24, 3, 8, 32}; }

 private:
  struct File {
    int Identity;
    Bytes Contents;
    AccessList Access;
  };
  struct Entry {
    std::string Spelled;  // the whole path as spelled
    std::shared_ptr<File> Of;
  };

  const Entry* Find(const std::string& path) const;
  // Counts a change; a failure when it is one of those to fail.
  std::optional<Outcome> Fails();
  Outcome Changed();
  std::string FreeName(const std::string& folder);
  // Makes a new file under PATH; fails when it exists or its folder does not.
  Outcome Make(const std::string& path, const Bytes& bytes, const AccessList& list);

  bool sixtyFourBit_;
  int identities_ = 0;
  int temporaries_ = 0;
  std::set<std::string> folders_;       // lower case
  std::map<std::string, Entry> files_;  // by the lower-case path
};

}  // namespace capi_install
