#include "tools/capi-install/capi_slot.h"

#include "tools/capi-install/module_options.h"

namespace {

ModuleFile ExamineFile(InstallSystem& system, const SystemFolder& folder, std::string_view name,
                       std::string& error) {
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
  return file;
}

}  // namespace

SlotState CapiSlot::State() const {
  if (!Library.Present && !Original.Present) return SlotState::NoLibrary;
  if (Library.Present && !Library.Ours && !Original.Present) return SlotState::Untraced;
  if (Library.Ours && Original.Present && !Original.Ours) return SlotState::Traced;
  return SlotState::Unusual;
}

std::string CapiSlot::Describe() const {
  const std::string library(Kind->LibraryName);
  const std::string original(Kind->OriginalName);
  switch (State()) {
    case SlotState::NoLibrary:
      return "no CAPI library";
    case SlotState::Untraced:
      return "not traced";
    case SlotState::Traced:
      return "traced";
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
  slot.Library = ExamineFile(system, folder, kind.LibraryName, slot.Error);
  slot.Original = ExamineFile(system, folder, kind.OriginalName, slot.Error);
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
