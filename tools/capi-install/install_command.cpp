#include "tools/capi-install/install_command.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capi/version.h"
#include "tools/capi-install/app_copy.h"
#include "tools/capi-install/collect_command.h"
#include "tools/capi-install/exit_status.h"
#include "tools/capi-install/library_pair.h"
#include "tools/capi-install/module_options.h"
#include "tools/capi-install/pair_change.h"
#include "tools/capi-install/protocol_files.h"
#include "tools/capi-install/status_report.h"
#include "tools/capi-install/trace_module.h"
#include "tools/common/tool_command_line.h"

namespace capi_install {

namespace {

constexpr std::string_view Usage =
    "usage: capi-install status\n"
    "       capi-install install [--32|--64] [NAME=VALUE...]\n"
    "       capi-install uninstall [--32|--64]\n"
    "       capi-install app DIR\n"
    "       capi-install fresh [--32|--64]\n"
    "       capi-install collect FILE.zip [--raw]\n"
    "Puts the CAPI trace module in front of the installed CAPI library, or takes it away.\n"
    "  status     what the system folder holds for the 32-bit CAPI (CAPI2032.DLL) and, on\n"
    "             64-bit Windows, the 64-bit CAPI (CAPI2064.DLL); the protocol files, and\n"
    "             whether the applications of every account can append to them\n"
    "  install    renames the CAPI library to C2032ORG.DLL (C2064ORG.DLL) and puts the trace\n"
    "             module in its place, for every CAPI library present or the one of --32 or\n"
    "             --64; NAME=VALUE sets the module's options as capi-options does; makes the\n"
    "             protocol file where it is missing, for every account to append to\n"
    "  uninstall  puts the CAPI library back exactly as it was\n"
    "  app DIR    copies the trace module beside the programs in DIR, for them alone\n"
    "  fresh      empties the protocol files (c:\\capi2032.prt, c:\\capi2064.prt) and removes\n"
    "             the older ones (c:\\capi2032.1.prt, ...), keeping every account's right\n"
    "             to append\n"
    "  collect    writes FILE.zip for support: both modules' protocol files with party\n"
    "             numbers, digits, texts and data taken out (all of them as written with\n"
    "             --raw), what status shows and the Windows version\n"
    "install, uninstall and fresh need administrator rights. Every step is checked and undone\n"
    "on failure; a refusal changes nothing.\n"
    "Exit status 0 when done, 1 when refused or failed (nothing changed), 2 on bad usage,\n"
    "3 when a failure could not be undone in full (the messages say what is left to do).\n"
    "--version shows the tool's version.\n";

int BadUsage(std::ostream& err, const std::string& message) {
  err << "capi-install: " << message << "\n"
      << "Try: capi-install --help\n";
  return ExitUsage;
}

struct Selection {
  std::vector<const ModuleKind*> Kinds;  // given with --32 or --64; empty: the default
  std::vector<std::string_view> Settings;
};

// Flags and, where allowed, settings; empty on success, else the usage error.
std::string ParseSelection(std::span<const std::string_view> arguments, bool settingsAllowed,
                           Selection& selection) {
  for (std::string_view argument : arguments) {
    const auto kind = std::find_if(ModuleKinds.begin(), ModuleKinds.end(),
                                   [&](const ModuleKind& k) { return k.Flag == argument; });
    if (kind != ModuleKinds.end()) {
      if (std::find(selection.Kinds.begin(), selection.Kinds.end(), &*kind) ==
          selection.Kinds.end()) {
        selection.Kinds.push_back(&*kind);
      }
    } else if (settingsAllowed && argument.find('=') != std::string_view::npos) {
      selection.Settings.push_back(argument);
    } else {
      return "unexpected argument \"" + std::string(argument) + "\"";
    }
  }
  if (!settingsAllowed) return {};
  return CheckOptionSettings(selection.Settings);
}

// The pairs named on the command line or, when none is named, those for which PICK holds.
template <typename Pick>
std::vector<LibraryPair> Choose(const std::vector<LibraryPair>& pairs, const Selection& selection,
                                Pick pick, std::vector<std::string>& refusals) {
  std::vector<LibraryPair> chosen;
  if (selection.Kinds.empty()) {
    for (const LibraryPair& pair : pairs) {
      if (pick(pair)) chosen.push_back(pair);
    }
    return chosen;
  }
  for (const ModuleKind& kind : ModuleKinds) {
    if (std::find(selection.Kinds.begin(), selection.Kinds.end(), &kind) == selection.Kinds.end()) {
      continue;
    }
    const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                   [&](const LibraryPair& s) { return s.Kind == &kind; });
    if (pair == pairs.end()) {
      refusals.push_back(std::string(kind.Flag) + ": this Windows has no " +
                         std::string(kind.Label) + " system folder");
    } else {
      chosen.push_back(*pair);
    }
  }
  return chosen;
}

// Why the change cannot start in the chosen pairs: rights, then files in use.
void CheckAccess(InstallSystem& system, const std::vector<LibraryPair>& chosen,
                 std::vector<std::string>& refusals) {
  if (!system.AdministratorRights()) {
    refusals.push_back(chosen.front().Library.Shown +
                       ": changing it needs administrator rights (run capi-install from a "
                       "command prompt opened with \"Run as administrator\")");
    return;
  }
  for (const LibraryPair& pair : chosen) {
    for (const LibraryFile* file : {&pair.Library, &pair.Original}) {
      if (!file->Present) continue;
      const Outcome outcome = system.CheckUnused(file->Path);
      if (outcome.Kind == Failure::InUse) {
        refusals.push_back(file->Shown +
                           ": in use by a running program (close every CAPI application and "
                           "try again)");
      } else if (!outcome.Ok()) {
        refusals.push_back(file->Shown + ": cannot change it: " + outcome.Reason);
      }
    }
  }
}

int Apply(InstallSystem& system, const std::vector<std::unique_ptr<PairChange>>& changes,
          std::ostream& out, std::ostream& err) {
  const ChangeOutcome outcome = ApplyAll(system, changes);
  if (outcome.Applied) {
    for (const auto& change : changes) out << change->Done() << "\n";
    for (const std::string& line : outcome.Lines) err << "capi-install: " << line << "\n";
    return ExitDone;
  }
  for (std::size_t i = 0; i < outcome.Lines.size(); ++i) {
    err << "capi-install: " << outcome.Lines[i];
    if (i == 0 && outcome.Undone) err << "; undone, nothing changed";
    err << "\n";
  }
  return outcome.Undone ? ExitRefused : ExitNotUndone;
}

std::string InstallRefusal(InstallSystem& system, const LibraryPair& pair) {
  const LibraryFile& library = pair.Library;
  const LibraryFile& original = pair.Original;
  if (!pair.Error.empty()) return pair.Error;
  if (pair.State() == PairState::Untraced) {
    // The library that the trace module would forward to must be one its applications load.
    if (!library.Unloadable.empty()) return library.Shown + ": " + library.Unloadable;
    return {};
  }
  if (pair.State() == PairState::Traced) {
    if (const std::string error = OptionsError(library.Contents); !error.empty()) {
      return library.Shown + ": a trace module is already installed (" + error +
             "); capi-install uninstall, then install, puts this one in its place";
    }
    if (const std::string version = OtherRelease(system, library); !version.empty()) {
      return library.Shown + ": the trace module " + version +
             " is installed; capi-install uninstall, then install, puts " CAPI_VERSION_TEXT
             " in its place";
    }
    return library.Shown +
           ": the trace module is already installed (capi-options changes its options)";
  }
  if (original.Ours) return original.Shown + ": is the trace module, not the original CAPI library";
  if (!library.Present && !original.Present) {
    return library.Shown + ": missing: there is no CAPI library to trace";
  }
  if (!library.Present) return library.Shown + ": missing, though " + original.Shown + " is there";
  if (library.Ours) {
    return library.Shown + ": is already the trace module, and no original " +
           std::string(pair.Kind->OriginalName) + " is beside it";
  }
  return original.Shown + ": is there already; capi-install replaces no such file";
}

// The command line's selection and the pairs this Windows has; the exit status when the
// command cannot go on.
std::optional<int> Examine(InstallSystem& system, std::span<const std::string_view> arguments,
                           bool settingsAllowed, Selection& selection,
                           std::vector<LibraryPair>& pairs, std::ostream& err) {
  if (std::string error = ParseSelection(arguments, settingsAllowed, selection); !error.empty()) {
    return BadUsage(err, error);
  }
  pairs = ExamineLibraryPairs(system);
  if (pairs.empty()) return Refuse(err, {"the system folder cannot be found"});
  return std::nullopt;
}

int Install(InstallSystem& system, std::span<const std::string_view> arguments, std::ostream& out,
            std::ostream& err) {
  Selection selection;
  std::vector<LibraryPair> pairs;
  if (const auto status = Examine(system, arguments, true, selection, pairs, err)) return *status;
  std::vector<std::string> refusals;
  const std::vector<LibraryPair> chosen = Choose(
      pairs, selection, [](const LibraryPair& s) { return s.State() != PairState::NoLibrary; },
      refusals);
  if (chosen.empty() && refusals.empty()) {
    for (const LibraryPair& pair : pairs) refusals.push_back(InstallRefusal(system, pair));
  }
  std::vector<Bytes> modules;
  std::vector<std::size_t> missing;  // the refusals that a module is not there
  std::string installable;           // the flags of those that are
  for (const LibraryPair& pair : chosen) {
    if (std::string refusal = InstallRefusal(system, pair); !refusal.empty()) {
      refusals.push_back(refusal);
      continue;
    }
    TraceModule module = FindTraceModule(system, *pair.Kind);
    if (module.Error.empty()) {
      if (std::string error = SetOptions(module.Contents, selection.Settings); !error.empty()) {
        module.Error = module.Path + ": " + error;
      }
    }
    if (module.Missing) missing.push_back(refusals.size());
    if (!module.Error.empty()) refusals.push_back(module.Error);
    if (module.Error.empty()) {
      installable += (installable.empty() ? "" : " ") + std::string(pair.Kind->Flag);
    }
    modules.push_back(std::move(module.Contents));
  }
  // Every library present was chosen and a module is not there: say how to install the rest.
  if (selection.Kinds.empty() && !installable.empty()) {
    for (std::size_t i : missing) {
      refusals[i] += "; capi-install install " + installable + " installs the module that is there";
    }
  }
  if (refusals.empty()) CheckAccess(system, chosen, refusals);
  if (!refusals.empty()) return Refuse(err, refusals);

  std::vector<std::unique_ptr<PairChange>> changes;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    changes.push_back(
        InstallChange(chosen[i], std::move(modules[i]), ExamineProtocol(system, *chosen[i].Kind)));
  }
  return Apply(system, changes, out, err);
}

std::string UninstallRefusal(const LibraryPair& pair) {
  const LibraryFile& library = pair.Library;
  const LibraryFile& original = pair.Original;
  if (!pair.Error.empty()) return pair.Error;
  switch (pair.State()) {
    case PairState::Traced:
      return {};
    case PairState::NoLibrary:
      return library.Shown + ": missing: there is no CAPI library";
    case PairState::Untraced:
      return library.Shown + ": the trace module is not installed";
    case PairState::Unusual:
      break;
  }
  if (original.Ours) return original.Shown + ": is the trace module, not the original CAPI library";
  if (!library.Present) {
    return library.Shown + ": missing; " + original.Shown + " is there: rename it to " +
           std::string(pair.Kind->LibraryName);
  }
  if (library.Ours)
    return original.Shown + ": missing: the original CAPI library cannot be restored";
  return library.Shown + ": is not the trace module";
}

int Uninstall(InstallSystem& system, std::span<const std::string_view> arguments, std::ostream& out,
              std::ostream& err) {
  Selection selection;
  std::vector<LibraryPair> pairs;
  if (const auto status = Examine(system, arguments, false, selection, pairs, err)) return *status;
  std::vector<std::string> refusals;
  const std::vector<LibraryPair> chosen = Choose(
      pairs, selection, [](const LibraryPair& s) { return s.Library.Ours || s.Original.Present; },
      refusals);
  if (chosen.empty() && refusals.empty()) {
    for (const LibraryPair& pair : pairs) {
      if (pair.State() != PairState::NoLibrary) refusals.push_back(UninstallRefusal(pair));
    }
    if (refusals.empty()) refusals.push_back(UninstallRefusal(pairs.front()));
  }
  for (const LibraryPair& pair : chosen) {
    if (std::string refusal = UninstallRefusal(pair); !refusal.empty()) refusals.push_back(refusal);
  }
  if (refusals.empty()) CheckAccess(system, chosen, refusals);
  if (!refusals.empty()) return Refuse(err, refusals);

  std::vector<std::unique_ptr<PairChange>> changes;
  for (const LibraryPair& pair : chosen) changes.push_back(UninstallChange(pair));
  return Apply(system, changes, out, err);
}

int Freshen(InstallSystem& system, std::span<const std::string_view> arguments, std::ostream& out,
            std::ostream& err) {
  Selection selection;
  std::vector<LibraryPair> pairs;
  if (const auto status = Examine(system, arguments, false, selection, pairs, err)) return *status;
  std::vector<std::string> refusals;
  const std::vector<LibraryPair> chosen = Choose(
      pairs, selection, [](const LibraryPair&) { return true; }, refusals);
  if (!refusals.empty()) return Refuse(err, refusals);
  return Fresh(system, chosen, out, err);
}

int CollectCommand(InstallSystem& system, std::span<const std::string_view> arguments,
                   std::ostream& out, std::ostream& err) {
  bool raw = false;
  std::string zip;
  for (std::string_view argument : arguments) {
    if (argument == "--raw") {
      raw = true;
    } else if (zip.empty() && !argument.starts_with("--")) {
      zip = argument;
    } else {
      return BadUsage(err, "unexpected argument \"" + std::string(argument) + "\"");
    }
  }
  if (zip.empty()) return BadUsage(err, "collect takes the name of the zip file to write");
  // Never another file's name: a protocol file, a module.
  if (!EndsInIgnoringCase(zip, ".zip")) {
    return BadUsage(err, "collect writes a zip file: its name ends in .zip");
  }
  return Collect(system, zip, raw, out, err);
}

}  // namespace

int RunInstallCommand(std::span<const std::string_view> arguments, InstallSystem& system,
                      std::ostream& out, std::ostream& err) {
  if (const auto answer = tool::HelpOrVersion(arguments, "capi-install", Usage)) {
    out << *answer;
    return ExitDone;
  }
  if (arguments.empty()) {
    err << Usage;
    return ExitUsage;
  }
  const std::string_view command = arguments.front();
  const std::span<const std::string_view> rest = arguments.subspan(1);
  if (command == "status") {
    if (!rest.empty()) return BadUsage(err, "status takes no arguments");
    WriteStatus(system, out);
    return ExitDone;
  }
  if (command == "install") return Install(system, rest, out, err);
  if (command == "uninstall") return Uninstall(system, rest, out, err);
  if (command == "app") {
    if (rest.size() != 1) return BadUsage(err, "app takes one folder");
    return CopyForPrograms(system, std::string(rest.front()), out, err);
  }
  if (command == "fresh") return Freshen(system, rest, out, err);
  if (command == "collect") return CollectCommand(system, rest, out, err);
  return BadUsage(err, "unknown command \"" + std::string(command) + "\"");
}

}  // namespace capi_install
