#include "tools/capi-install/library_pair.h"

#include "tools/capi-install/module_options.h"
#include "tools/common/pe_header.h"

namespace capi_install {

namespace {

LibraryFile ExamineFile(InstallSystem& system, const ModuleKind& kind, const SystemFolder& folder,
                        std::string_view name, std::string& error) {
  LibraryFile file;
  const std::string existing = system.ExistingName(folder.Path, std::string(name));
  const std::string_view spelled = existing.empty() ? name : std::string_view(existing);
  file.Path = JoinPath(folder.Path, spelled);
  file.Shown = JoinPath(folder.Shown, spelled);
  if (existing.empty()) return file;
  file.Present = true;
  const Outcome read = system.Read(file.Path, file.Contents);
  if (!read.Ok()) {
    file.ReadError = "cannot read it: " + read.Reason;
    if (error.empty()) error = file.Shown + ": " + file.ReadError;
    return file;
  }
  file.Ours = IsTraceModule(file.Contents);
  file.Unloadable = MachineProblem(file.Contents, kind);
  return file;
}

}  // namespace

std::string MachineProblem(const Bytes& contents, const ModuleKind& kind) {
  const std::optional<uint16_t> machine = PeMachine(contents);
  if (!machine) return "is not a DLL (no PE header)";
  if (*machine == kind.Machine) return {};
  return "is built for " + MachineName(*machine) + ", not for " + std::string(kind.Label) +
         " applications";
}

PairState LibraryPair::State() const {
  if (!Library.Present && !Original.Present) return PairState::NoLibrary;
  if (Library.Present && !Library.Ours && !Original.Present) return PairState::Untraced;
  if (Library.Ours && Original.Present && !Original.Ours) return PairState::Traced;
  return PairState::Unusual;
}

std::string LibraryPair::Describe() const {
  const std::string library(Kind->LibraryName);
  const std::string original(Kind->OriginalName);
  // A file that the applications cannot load, first: they then see no CAPI at all.
  std::string unloadable;
  for (const LibraryFile* file : {&Library, &Original}) {
    if (unloadable.empty() && file->Present && !file->Unloadable.empty()) {
      unloadable = ", but " + FileNameOf(file->Path) + " " + file->Unloadable;
    }
  }
  switch (State()) {
    case PairState::NoLibrary:
      return "no CAPI library";
    case PairState::Untraced:
      return "not traced" + unloadable;
    case PairState::Traced:
      return "traced" + unloadable;
    case PairState::Unusual:
      break;
  }
  if (Original.Ours) return original + " is the trace module, not a CAPI library";
  if (!Library.Present) return original + " without " + library;
  if (Library.Ours) return "the trace module without " + original + ": applications find no CAPI";
  return original + " beside a " + library + " that is not the trace module";
}

LibraryPair ExamineLibraryPair(InstallSystem& system, const ModuleKind& kind,
                               const SystemFolder& folder) {
  LibraryPair pair;
  pair.Kind = &kind;
  pair.Folder = folder;
  pair.Library = ExamineFile(system, kind, folder, kind.LibraryName, pair.Error);
  pair.Original = ExamineFile(system, kind, folder, kind.OriginalName, pair.Error);
  return pair;
}

std::vector<LibraryPair> ExamineLibraryPairs(InstallSystem& system) {
  std::vector<LibraryPair> pairs;
  for (const ModuleKind& kind : ModuleKinds) {
    if (const std::optional<SystemFolder> folder = system.CapiFolder(kind)) {
      pairs.push_back(ExamineLibraryPair(system, kind, *folder));
    }
  }
  return pairs;
}

}  // namespace capi_install
