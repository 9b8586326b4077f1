#include "tests/install/fake_system.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

Outcome Failed(Failure kind, const std::string& reason) {
  return Outcome{kind, reason};
}

}  // namespace

FakeSystem::FakeSystem(bool sixtyFourBit) : sixtyFourBit_(sixtyFourBit) {
  AddFolder(CapiFolder32());
  if (sixtyFourBit) AddFolder(Folder64);
  AddFolder(Program);
  AddFolder("C:\\");
}

void FakeSystem::AddFolder(const std::string& folder) {
  folders_.insert(Lower(folder));
}

void FakeSystem::Put(const std::string& path, const Bytes& contents) {
  files_[Lower(path)] = Entry{path, std::make_shared<File>(File{++identities_, contents})};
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

Outcome FakeSystem::WriteNew(const std::string& path, const Bytes& bytes) {
  if (std::optional<Outcome> failure = Fails()) return *failure;
  if (folders_.count(Lower(FolderOf(path))) == 0) return Failed(Failure::Missing, "no folder");
  if (Exists(path)) return Failed(Failure::Other, "exists");
  const bool truncating = Truncating.count(Changes) != 0;
  Truncated = Truncated || truncating;
  Put(path, truncating ? Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2) : bytes);
  return Changed();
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
