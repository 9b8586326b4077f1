#include "tools/capi-install/app_copy.h"

#include <algorithm>
#include <vector>

#include "tools/capi-install/exit_status.h"
#include "tools/capi-install/library_pair.h"
#include "tools/capi-install/module_options.h"
#include "tools/capi-install/trace_module.h"
#include "tools/common/pe_header.h"

namespace capi_install {

namespace {

bool IsProgramName(const std::string& name) {
  return EndsInIgnoringCase(name, ".exe");
}

// The kinds of the programs in FOLDER, in the order of ModuleKinds.
std::vector<const ModuleKind*> ProgramKinds(InstallSystem& system, const std::string& folder,
                                            const std::vector<std::string>& names) {
  std::vector<bool> found(ModuleKinds.size());
  for (const std::string& name : names) {
    if (!IsProgramName(name)) continue;
    Bytes start;
    if (!system.Read(JoinPath(folder, name), start, PeHeaderReach).Ok()) continue;
    const std::optional<uint16_t> machine = PeMachine(start);
    for (std::size_t i = 0; i < ModuleKinds.size(); ++i) {
      found[i] = found[i] || (machine && *machine == ModuleKinds[i].Machine);
    }
  }
  std::vector<const ModuleKind*> kinds;
  for (std::size_t i = 0; i < ModuleKinds.size(); ++i) {
    if (found[i]) kinds.push_back(&ModuleKinds[i]);
  }
  return kinds;
}

// What the copy forwards to, found as the module finds it: the original beside the
// system's library (the trace module's, when it is installed), else the system's library
// itself, unless either is the trace module.
std::string ForwardsTo(InstallSystem& system, const ModuleKind& kind) {
  const std::optional<SystemFolder> folder = system.CapiFolder(kind);
  if (folder) {
    const LibraryPair pair = ExamineLibraryPair(system, kind, *folder);
    if (pair.Original.Present && !pair.Original.Ours) {
      return "It forwards to " + pair.Original.Shown +
             (pair.Library.Ours ? ", the CAPI library behind the installed trace module: each "
                                  "call is recorded once, by this copy."
                                : ".");
    }
    if (pair.Library.Present && !pair.Library.Ours) {
      return "It forwards to the system's CAPI library, " + pair.Library.Shown +
             ", and changes nothing there.";
    }
  }
  return "There is no " + std::string(kind.Label) +
         " CAPI library for it to forward to: until one is installed, it refuses to load and "
         "the programs see no CAPI.";
}

// PATH as one word of a command line, in cmd and in PowerShell alike: in double quotes
// when it holds a blank or a character either of them reads as more than a letter.
std::string CommandWord(const std::string& path) {
  const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("\\/:._-").find(c) != std::string_view::npos;
  });
  return plain ? path : "\"" + path + "\"";
}

struct Copy {
  const ModuleKind* Kind;
  std::string Path;
  Bytes Contents;
};

}  // namespace

int CopyForPrograms(InstallSystem& system, const std::string& folder, std::ostream& out,
                    std::ostream& err) {
  const std::optional<std::vector<std::string>> names = system.FileNames(folder);
  if (!names) return Refuse(err, {folder + ": not a folder"});
  const std::vector<const ModuleKind*> kinds = ProgramKinds(system, folder, *names);
  if (kinds.empty()) return Refuse(err, {folder + ": holds no 32-bit or 64-bit Windows program"});

  std::vector<std::string> refusals;
  std::vector<Copy> copies;
  for (const ModuleKind* kind : kinds) {
    const std::string existing = system.ExistingName(folder, std::string(kind->LibraryName));
    if (!existing.empty()) {
      const std::string path = JoinPath(folder, existing);
      Bytes contents;
      const bool ours = system.Read(path, contents).Ok() && IsTraceModule(contents);
      refusals.push_back(path + (ours ? ": the trace module is already there"
                                      : ": the programs' own CAPI library is there"));
      continue;
    }
    TraceModule module = FindTraceModule(system, *kind);
    if (!module.Error.empty()) {
      refusals.push_back(module.Error);
      continue;
    }
    copies.push_back({kind, JoinPath(folder, kind->ModuleName), std::move(module.Contents)});
  }
  if (!refusals.empty()) return Refuse(err, refusals);

  for (std::size_t done = 0; done < copies.size(); ++done) {
    const Copy& copy = copies[done];
    const Outcome written = system.WriteNew(copy.Path, copy.Contents);
    Bytes back;
    if (written.Ok() && system.Read(copy.Path, back).Ok() && back == copy.Contents) continue;
    const std::string failure = written.Ok() ? copy.Path + ": does not read back as written"
                                             : copy.Path + ": cannot write it: " + written.Reason;
    // Takes back the copies made, the one that does not read back included.
    std::vector<std::string> left;
    for (std::size_t i = written.Ok() ? done + 1 : done; i-- > 0;) {
      const Outcome removed = system.Remove(copies[i].Path);
      if (!removed.Ok()) {
        left.push_back(copies[i].Path +
                       ": is a copy of the trace module; delete it: " + removed.Reason);
      }
    }
    err << "capi-install: " << failure << (left.empty() ? "; undone, nothing changed" : "") << "\n";
    for (const std::string& line : left) err << "capi-install: could not undo: " << line << "\n";
    return left.empty() ? ExitRefused : ExitNotUndone;
  }
  const std::string options = CommandWord(JoinPath(system.ProgramFolder(), "capi-options.exe"));
  for (const Copy& copy : copies) {
    out << copy.Kind->Label << ": " << copy.Path
        << " is the trace module for the programs in this folder alone ("
        << OptionValues(copy.Contents) << "); the protocol goes to " << copy.Kind->ProtocolPath
        << "\n"
        << "  " << ForwardsTo(system, *copy.Kind) << "\n"
        << "  To set its options:\n"
        << "    " << options << " " << CommandWord(copy.Path) << " NAME=VALUE\n"
        << "  To remove it:\n"
        << "    del " << CommandWord(copy.Path) << "\n";
  }
  return ExitDone;
}

}  // namespace capi_install
