#include "tools/capi-install/protocol_files.h"

#include "tools/capi-install/exit_status.h"
#include "tools/capi-install/protocol_access.h"

namespace capi_install {

namespace {

constexpr char kCanAppend[] = "every account's applications can append to it";
constexpr char kCannotWrite[] = "the applications of standard users cannot write it";
constexpr char kFreshLetsThem[] = "; capi-install fresh empties it and lets them append";
constexpr char kNotKept[] =
    "access lists are not kept here (Wine): every application can append to it";
constexpr char kCannotMake[] =
    "the applications of standard users cannot make it; capi-install fresh makes it for every "
    "account";

std::string SizeText(uint64_t size) {
  return std::to_string(size) + " bytes";
}

}  // namespace

ProtocolFiles ExamineProtocol(InstallSystem& system, const ModuleKind& kind) {
  ProtocolFiles files;
  const std::string protocol(kind.ProtocolPath);
  files.Size = system.Size(protocol);
  files.RotatedSize = system.Size(std::string(kind.RotatedPath));
  files.ListsKept = system.AccessListsKept();
  if (!files.Size || !files.ListsKept) return files;
  AccessList list;
  const Outcome read = system.ReadAccess(protocol, list);
  if (read.Ok()) {
    files.UsersAppend = StandardUsersAppend(list);
  } else {
    files.AccessError = read.Reason;
  }
  return files;
}

std::string ProtocolText(const ProtocolFiles& files, bool traced) {
  if (!files.Size) return traced && files.ListsKept ? std::string("none; ") + kCannotMake : "none";
  std::string text = SizeText(*files.Size) + "; ";
  if (!files.ListsKept) return text + kNotKept;
  if (!files.UsersAppend) return text + "its access list cannot be read: " + files.AccessError;
  return text + (*files.UsersAppend ? kCanAppend : std::string(kCannotWrite) + kFreshLetsThem);
}

std::string ProtocolNote(const ProtocolFiles& files, bool made) {
  if (made) return std::string("made, empty; ") + (files.ListsKept ? kCanAppend : kNotKept);
  if (files.UsersAppend == false) return std::string(kCannotWrite) + kFreshLetsThem;
  return {};
}

int Fresh(InstallSystem& system, const std::vector<LibraryPair>& pairs, std::ostream& out,
          std::ostream& err) {
  if (!system.AdministratorRights()) {
    return Refuse(err, {std::string(pairs.front().Kind->ProtocolPath) +
                        ": emptying it needs administrator rights (run capi-install from a "
                        "command prompt opened with \"Run as administrator\")"});
  }
  std::vector<std::string> done, failed;
  bool changed = false;
  for (const LibraryPair& pair : pairs) {
    const std::string rotated(pair.Kind->RotatedPath), protocol(pair.Kind->ProtocolPath);
    if (system.Size(rotated)) {
      const Outcome removed = system.Remove(rotated);
      changed = changed || removed.Ok();
      if (removed.Ok()) {
        done.push_back(rotated + ": removed");
      } else {
        failed.push_back(rotated + ": cannot remove it: " + removed.Reason);
      }
    }
    if (!system.Size(protocol)) {
      if (pair.State() == PairState::NoLibrary) continue;
      const Outcome made = system.WriteNewShared(protocol, ProtocolAccess());
      changed = changed || made.Ok();
      if (made.Ok()) {
        done.push_back(protocol + ": made, empty; " +
                       (system.AccessListsKept() ? kCanAppend : kNotKept));
      } else {
        failed.push_back(protocol + ": cannot make it: " + made.Reason);
      }
      continue;
    }
    const Outcome emptied = system.Empty(protocol);
    if (!emptied.Ok()) {
      failed.push_back(protocol + ": cannot empty it: " + emptied.Reason);
      continue;
    }
    changed = true;
    if (!system.AccessListsKept()) {
      done.push_back(protocol + ": emptied; " + kNotKept);
      continue;
    }
    AccessList list;
    if (system.ReadAccess(protocol, list).Ok() && StandardUsersAppend(list)) {
      done.push_back(protocol + ": emptied; " + kCanAppend);
      continue;
    }
    const Outcome given = system.SetAccess(protocol, ProtocolAccess());
    if (given.Ok()) {
      done.push_back(protocol + ": emptied, and given the access list by which " + kCanAppend);
    } else {
      failed.push_back(protocol + ": emptied, but " + kCannotWrite +
                       ", and its access list cannot be set: " + given.Reason);
    }
  }
  if (done.empty() && failed.empty()) {
    out << "no protocol file to empty, and no CAPI library whose module would write one\n";
  }
  for (const std::string& line : done) out << line << "\n";
  if (!changed && !failed.empty()) return Refuse(err, failed);
  for (const std::string& line : failed) err << "capi-install: " << line << "\n";
  return failed.empty() ? ExitDone : ExitNotUndone;
}

}  // namespace capi_install
