#include "tests/install/fake_system.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tools/capi-install/protocol_access.h"

namespace capi_install {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The folder of a file, "C:\\" for one in the root of a drive.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

std::string AccessText(const AccessList& list) {
  if (list.Open) return "[open]";
  std::string text = "[";
  for (const AccessEntry& entry : list.Entries) {
    char rights[16];
    std::snprintf(rights, sizeof rights, "%x", static_cast<unsigned>(entry.Rights));
    text += std::string(entry.Allow ? "+" : "-") + entry.Sid + ":" + rights +
            (entry.InheritOnly ? "i " : " ");
  }
  return text + "]";
}

Outcome Failed(Failure kind, const std::string& reason) {
  return Outcome{kind, reason};
}

}  // namespace

FakeSystem::FakeSystem(bool sixtyFourBit) : sixtyFourBit_(sixtyFourBit) {
  DefaultAccess.Entries = {{true, sid::kSystem, rights::kFileAll},
                           {true, sid::kAdministrators, rights::kFileAll},
                           {true, sid::kUsers, 0x001200A9},
                           {true, sid::kAuthenticatedUsers, 0x001301BF}};
  AddFolder(CapiFolder32());
  if (sixtyFourBit) AddFolder(Folder64);
  AddFolder(Program);
  AddFolder("C:\\");
}

void FakeSystem::AddFolder(const std::string& folder) {
  folders_.insert(Lower(folder));
}

void FakeSystem::Put(const std::string& path, const Bytes& contents) {
  files_[Lower(path)] =
      Entry{path, std::make_shared<File>(File{++identities_, contents, DefaultAccess})};
}

AccessList FakeSystem::AccessOf(const std::string& path) const {
  return Find(path)->Of->Access;
}

void FakeSystem::SetAccessOf(const std::string& path, const AccessList& list) {
  files_.at(Lower(path)).Of->Access = list;
}

const FakeSystem::Entry* FakeSystem::Find(const std::string& path) const {
  const auto found = files_.find(Lower(path));
  return found == files_.end() ? nullptr : &found->second;
}

bool FakeSystem::Exists(const std::string& path) const {
  return Find(path) != nullptr;
}

Bytes FakeSystem::Contents(const std::string& path) const {
  const Entry* entry = Find(path);
  return entry != nullptr ? entry->Of->Contents : Bytes{};
}

bool FakeSystem::SameFile(const std::string& a, const std::string& b) const {
  const Entry* first = Find(a);
  const Entry* second = Find(b);
  return first != nullptr && second != nullptr && first->Of == second->Of;
}

std::string FakeSystem::Snapshot() const {
  std::string text;
  for (const auto& [key, entry] : files_) {
    text += entry.Spelled + " #" + std::to_string(entry.Of->Identity) + " " +
            AccessText(entry.Of->Access) + " " +
            std::string(entry.Of->Contents.begin(), entry.Of->Contents.end()) + "\n";
  }
  return text;
}

std::optional<Outcome> FakeSystem::Fails() {
  if (Failing.count(++Changes) == 0) return std::nullopt;
  return Failed(FailWith, "injected failure of change " + std::to_string(Changes));
}

Outcome FakeSystem::Changed() {
  if (Checked) Checked();
  return {};
}

std::string FakeSystem::FreeName(const std::string& folder) {
  std::string path;
  do {
    path = folder + "\\capi-install-" + std::to_string(++temporaries_) + ".tmp";
  } while (Exists(path));
  return path;
}

std::optional<SystemFolder> FakeSystem::CapiFolder(const ModuleKind& kind) {
  if (kind.Bits == 64) {
    if (!sixtyFourBit_) return std::nullopt;
    return SystemFolder{Folder64, "C:\\Windows\\System32"};
  }
  return SystemFolder{CapiFolder32(), CapiFolder32()};
}

std::string FakeSystem::ExistingName(const std::string& folder, const std::string& name) {
  const Entry* entry = Find(folder + "\\" + name);
  return entry == nullptr ? std::string() : entry->Spelled.substr(entry->Spelled.rfind('\\') + 1);
}

std::optional<std::vector<std::string>> FakeSystem::FileNames(const std::string& folder) {
  if (folders_.count(Lower(folder)) == 0) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [key, entry] : files_) {
    if (Lower(FolderOf(entry.Spelled)) == Lower(folder)) {
      names.push_back(entry.Spelled.substr(entry.Spelled.rfind('\\') + 1));
    }
  }
  return names;
}

Outcome FakeSystem::Read(const std::string& path, Bytes& bytes, std::size_t limit) {
  const Entry* entry = Find(path);
  if (entry == nullptr) return Failed(Failure::Missing, "not found");
  const Bytes& contents = entry->Of->Contents;
  bytes.assign(contents.begin(), contents.begin() + std::min(limit, contents.size()));
  return {};
}

std::optional<uint64_t> FakeSystem::Size(const std::string& path) {
  const Entry* entry = Find(path);
  if (entry == nullptr) return std::nullopt;
  return entry->Of->Contents.size();
}

std::optional<VersionFacts> FakeSystem::Version(const std::string& path) {
  const Entry* entry = Find(path);
  if (entry == nullptr) return std::nullopt;
  const std::string text(entry->Of->Contents.begin(), entry->Of->Contents.end());
  const std::size_t start = text.find("{version ");
  const std::size_t end = text.find('}', start);
  if (start == std::string::npos || end == std::string::npos) return std::nullopt;
  const std::string resource = text.substr(start + 9, end - start - 9);
  const std::size_t blank = resource.find(' ');
  return VersionFacts{resource.substr(0, blank),
                      blank == std::string::npos ? std::string() : resource.substr(blank + 1)};
}

Outcome FakeSystem::CheckUnused(const std::string& path) {
  if (!Exists(path)) return Failed(Failure::Missing, "not found");
  for (const std::string& held : InUse) {
    if (Lower(held) == Lower(path)) return Failed(Failure::InUse, "held by another process");
  }
  return {};
}

Outcome FakeSystem::WriteTemporary(const std::string& folder, const Bytes& bytes,
                                   std::string& path) {
  path = FreeName(folder);
  return WriteNew(path, bytes);
}

Outcome FakeSystem::LinkTemporary(const std::string& existing, const std::string& folder,
                                  std::string& path) {
  path = FreeName(folder);
  return Link(existing, path);
}

Outcome FakeSystem::Make(const std::string& path, const Bytes& bytes, const AccessList& list) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  if (folders_.count(Lower(FolderOf(path))) == 0) return Failed(Failure::Missing, "no folder");
  if (Exists(path)) return Failed(Failure::Other, "exists");
  // Half of no bytes is all of them.
  const bool truncating = Truncating.count(Changes) != 0 && !bytes.empty();
  Truncated = Truncated || truncating;
  Put(path, truncating ? Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2) : bytes);
  SetAccessOf(path, list);
  return Changed();
}

Outcome FakeSystem::WriteNew(const std::string& path, const Bytes& bytes) {
  return Make(path, bytes, DefaultAccess);
}

Outcome FakeSystem::Link(const std::string& existing, const std::string& link) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  const Entry* entry = Find(existing);
  if (entry == nullptr) return Failed(Failure::Missing, "not found");
  if (Exists(link)) return Failed(Failure::Other, "exists");
  files_[Lower(link)] = Entry{link, entry->Of};
  return Changed();
}

Outcome FakeSystem::Replace(const std::string& from, const std::string& to) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  const auto source = files_.find(Lower(from));
  if (source == files_.end()) return Failed(Failure::Missing, "not found");
  const std::shared_ptr<File> file = source->second.Of;
  files_.erase(source);
  // The name is spelled as given, also where it replaces a name spelled otherwise.
  files_[Lower(to)] = Entry{to, file};
  return Changed();
}

Outcome FakeSystem::Remove(const std::string& path) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  if (files_.erase(Lower(path)) == 0) return Failed(Failure::Missing, "not found");
  return Changed();
}

Outcome FakeSystem::WriteNewShared(const std::string& path, const AccessList& list) {
  return Make(path, {}, list);
}

Outcome FakeSystem::ReadAccess(const std::string& path, AccessList& list) {
  const Entry* entry = Find(path);
  if (entry == nullptr) return Failed(Failure::Missing, "not found");
  for (const std::string& unlisted : Unlisted) {
    if (Lower(unlisted) == Lower(path)) return Failed(Failure::Denied, "access denied");
  }
  list = entry->Of->Access;
  return {};
}

Outcome FakeSystem::SetAccess(const std::string& path, const AccessList& list) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  if (!Exists(path)) return Failed(Failure::Missing, "not found");
  SetAccessOf(path, list);
  return Changed();
}

Outcome FakeSystem::Empty(const std::string& path) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  if (!Exists(path)) return Failed(Failure::Missing, "not found");
  files_.at(Lower(path)).Of->Contents.clear();
  return Changed();
}

Outcome FakeSystem::ReadPieces(const std::string& path, uint64_t size,
                               const std::function<void(std::string_view)>& take) {
  const Entry* entry = Find(path);
  if (entry == nullptr) return Failed(Failure::Missing, "not found");
  for (const std::string& unreadable : Unreadable) {
    if (Lower(unreadable) == Lower(path)) return Failed(Failure::Denied, "access denied");
  }
  const std::string contents(entry->Of->Contents.begin(), entry->Of->Contents.end());
  const std::string_view shown = std::string_view(contents).substr(0, size);
  // Small pieces, so that lines go on from one into the next.
  for (std::size_t at = 0; at < shown.size(); at += 7) take(shown.substr(at, 7));
  return {};
}

namespace {

class StringSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    Text.append(bytes);
    return true;
  }
  std::string Text;
};

}  // namespace

Outcome FakeSystem::WriteWhole(const std::string& path,
                               const std::function<bool(ByteSink&)>& produce) {
  if (folders_.count(Lower(FolderOf(path))) == 0) return Failed(Failure::Missing, "no folder");
  StringSink sink;
  if (!produce(sink)) return Failed(Failure::Other, "not produced");
  if (std::optional<Outcome> failure = Fails()) return *failure;
  Put(path, Bytes(sink.Text.begin(), sink.Text.end()));
  return Changed();
}

}  // namespace capi_install
