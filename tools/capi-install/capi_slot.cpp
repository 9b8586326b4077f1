#include "tools/capi-install/capi_slot.h"

#include "tools/capi-install/module_options.h"
#include "tools/common/pe_header.h"

namespace {

ModuleFile ExamineFile(InstallSystem& system, const ModuleKind& kind, const SystemFolder& folder,
                       std::string_view name, std::string& error) {
  ModuleFile file;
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

SlotState CapiSlot::State() const {
  if (!Library.Present && !Original.Present) return SlotState::NoLibrary;
  if (Library.Present && !Library.Ours && !Original.Present) return SlotState::Untraced;
  if (Library.Ours && Original.Present && !Original.Ours) return SlotState::Traced;
  return SlotState::Unusual;
}

std::string CapiSlot::Describe() const {
  const std::string library(Kind->LibraryName);
  const std::string original(Kind->OriginalName);
  // A file that the applications cannot load, first: they then see no CAPI at all.
  std::string unloadable;
  for (const ModuleFile* file : {&Library, &Original}) {
    if (unloadable.empty() && file->Present && !file->Unloadable.empty()) {
      unloadable = ", but " + FileNameOf(file->Path) + " " + file->Unloadable;
    }
  }
  switch (State()) {
    case SlotState::NoLibrary:
      return "no CAPI library";
    case SlotState::Untraced:
      return "not traced" + unloadable;
    case SlotState::Traced:
      return "traced" + unloadable;
    case SlotState::Unusual:
      break;
  }
  if (Original.Ours) return original + " is the trace module, not a CAPI library";
  if (!Library.Present) return original + " without " + library;
  if (Library.Ours) return "the trace module without " + original + ": applications find no CAPI";
  return original + " beside a " + library + " that is not the trace module";
}

CapiSlot ExamineSlot(InstallSystem& system, const ModuleKind& kind, const SystemFolder& folder) {
  CapiSlot slot;
  slot.Kind = &kind;
  slot.Folder = folder;
  slot.Library = ExamineFile(system, kind, folder, kind.LibraryName, slot.Error);
  slot.Original = ExamineFile(system, kind, folder, kind.OriginalName, slot.Error);
  return slot;
}

std::vector<CapiSlot> ExamineSlots(InstallSystem& system) {
  std::vector<CapiSlot> slots;
  for (const ModuleKind& kind : ModuleKinds) {
    if (const std::optional<SystemFolder> folder = system.CapiFolder(kind)) {
      slots.push_back(ExamineSlot(system, kind, *folder));
    }
  }
  return slots;
}
