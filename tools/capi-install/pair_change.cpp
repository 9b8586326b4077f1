#include "tools/capi-install/pair_change.h"

#include "tools/capi-install/module_options.h"
#include "tools/capi-install/protocol_access.h"

namespace capi_install {

namespace {

std::string Line(const std::string& file, const std::string& what, const Outcome& outcome) {
  std::string line = file + ": " + what;
  if (!outcome.Reason.empty()) line += ": " + outcome.Reason;
  return line;
}

// A name made in the pair's folder, as the user knows the folder.
std::string Shown(const LibraryPair& pair, const std::string& path) {
  const std::string& folder = pair.Folder.Path;
  if (path.compare(0, folder.size(), folder) != 0) return path;
  return pair.Folder.Shown + path.substr(folder.size());
}

bool ReadsAs(InstallSystem& system, const std::string& path, const Bytes& expected) {
  Bytes contents;
  return system.Read(path, contents).Ok() && contents == expected;
}

class Install : public PairChange {
 public:
  Install(const LibraryPair& pair, Bytes module, ProtocolFiles protocol)
      : pair_(pair), module_(std::move(module)), protocol_(std::move(protocol)) {
    original_ = JoinPath(pair.Folder.Path, pair.Kind->OriginalName);
    originalShown_ = JoinPath(pair.Folder.Shown, pair.Kind->OriginalName);
  }

  std::string Apply(InstallSystem& system) override {
    const LibraryFile& library = pair_.Library;
    // The protocol file first, so that the module's first record finds it.
    const std::string protocol(pair_.Kind->ProtocolPath);
    if (!protocol_.Size) {
      const Outcome made = system.WriteNewShared(protocol, ProtocolAccess());
      if (!made.Ok()) return Line(protocol, "cannot make the protocol file", made);
      madeProtocol_ = true;
    }
    Outcome outcome = system.WriteTemporary(pair_.Folder.Path, module_, temporary_);
    if (!outcome.Ok()) {
      return Line(pair_.Folder.Shown, "cannot write the trace module into it", outcome);
    }
    step_ = Step::Written;
    // Read back before it takes the library's place, which must stay a working library.
    if (!ReadsAs(system, temporary_, module_)) {
      return Shown(pair_, temporary_) + ": does not read back as written";
    }
    outcome = system.Link(library.Path, original_);
    if (!outcome.Ok()) {
      return Line(originalShown_, "cannot give the CAPI library this name", outcome);
    }
    step_ = Step::Linked;
    outcome = system.Replace(temporary_, library.Path);
    if (!outcome.Ok()) {
      return Line(library.Shown, "cannot put the trace module in its place", outcome);
    }
    step_ = Step::Replaced;
    if (!ReadsAs(system, library.Path, module_) || !ReadsAs(system, original_, library.Contents)) {
      return library.Shown + ": does not read back as written";
    }
    return {};
  }

  std::vector<std::string> Undo(InstallSystem& system) override {
    std::vector<std::string> lines = UndoModule(system);
    // Kept for a module that stays.
    if (madeProtocol_ && lines.empty()) {
      const std::string protocol(pair_.Kind->ProtocolPath);
      const Outcome outcome = system.Remove(protocol);
      if (!outcome.Ok()) {
        lines.push_back(Line(protocol, "was made for the trace module; delete it", outcome));
      }
    }
    return lines;
  }

  std::string Done() const override {
    std::string done = std::string(pair_.Kind->Label) + ": " + pair_.Library.Shown +
                       " is the trace module (" + OptionValues(module_) +
                       "), in front of the CAPI library, now " + originalShown_ +
                       "; the protocol goes to " + std::string(pair_.Kind->ProtocolPath);
    if (const std::string note = ProtocolNote(protocol_, madeProtocol_); !note.empty()) {
      done += " (" + note + ")";
    }
    return done;
  }

 private:
  enum class Step { None, Written, Linked, Replaced };

  std::vector<std::string> UndoModule(InstallSystem& system) {
    std::vector<std::string> lines;
    const LibraryFile& library = pair_.Library;
    if (step_ == Step::Replaced) {
      const Outcome outcome = system.Replace(original_, library.Path);
      if (!outcome.Ok()) {
        lines.push_back(Line(library.Shown,
                             "is still the trace module in front of " + originalShown_ +
                                 " (capi-install uninstall takes it away)",
                             outcome));
      }
      return lines;
    }
    if (step_ == Step::Linked) {
      const Outcome outcome = system.Remove(original_);
      if (!outcome.Ok()) {
        lines.push_back(
            Line(originalShown_,
                 "is a second name of the CAPI library " + library.Shown + "; delete it", outcome));
      }
    }
    if (step_ == Step::Linked || step_ == Step::Written) {
      const Outcome outcome = system.Remove(temporary_);
      if (!outcome.Ok()) {
        lines.push_back(
            Line(Shown(pair_, temporary_), "is a copy of the trace module; delete it", outcome));
      }
    }
    return lines;
  }

  LibraryPair pair_;
  Bytes module_;
  ProtocolFiles protocol_;
  bool madeProtocol_ = false;
  std::string original_;
  std::string originalShown_;
  std::string temporary_;
  Step step_ = Step::None;
};

class Uninstall : public PairChange {
 public:
  explicit Uninstall(const LibraryPair& pair) : pair_(pair) {}

  std::string Apply(InstallSystem& system) override {
    const LibraryFile& library = pair_.Library;
    const LibraryFile& original = pair_.Original;
    Outcome outcome = system.LinkTemporary(library.Path, pair_.Folder.Path, kept_);
    if (!outcome.Ok()) {
      return Line(library.Shown, "cannot keep the trace module aside", outcome);
    }
    step_ = Step::Kept;
    outcome = system.Replace(original.Path, library.Path);
    if (!outcome.Ok()) {
      return Line(library.Shown, "cannot put the CAPI library " + original.Shown + " back",
                  outcome);
    }
    step_ = Step::Restored;
    if (!ReadsAs(system, library.Path, original.Contents)) {
      return library.Shown + ": does not read back as the CAPI library";
    }
    return {};
  }

  std::vector<std::string> Undo(InstallSystem& system) override {
    std::vector<std::string> lines;
    const LibraryFile& library = pair_.Library;
    const LibraryFile& original = pair_.Original;
    if (step_ == Step::Restored) {
      Outcome outcome = system.Link(library.Path, original.Path);
      if (outcome.Ok()) {
        outcome = system.Replace(kept_, library.Path);
        if (outcome.Ok()) return lines;
        // The library stays as restored; its second name goes again.
        const Outcome removed = system.Remove(original.Path);
        if (!removed.Ok()) {
          lines.push_back(Line(
              original.Shown,
              "is a second name of the CAPI library " + library.Shown + "; delete it", removed));
        }
      }
      lines.push_back(Line(library.Shown,
                           "is the CAPI library again, the trace module could not be put back; "
                           "delete " +
                               Shown(pair_, kept_) + ", the trace module",
                           outcome));
      return lines;
    }
    if (step_ == Step::Kept) {
      const Outcome outcome = system.Remove(kept_);
      if (!outcome.Ok()) {
        lines.push_back(
            Line(Shown(pair_, kept_), "is a second name of the trace module; delete it", outcome));
      }
    }
    return lines;
  }

  std::vector<std::string> Finish(InstallSystem& system) override {
    const Outcome outcome = system.Remove(kept_);
    if (outcome.Ok()) return {};
    return {Line(Shown(pair_, kept_),
                 "is a second name of the trace module, which is no longer installed; "
                 "delete it",
                 outcome)};
  }

  std::string Done() const override {
    return std::string(pair_.Kind->Label) + ": " + pair_.Library.Shown +
           " is the CAPI library again, as it was before the trace module was installed";
  }

 private:
  enum class Step { None, Kept, Restored };
  LibraryPair pair_;
  std::string kept_;
  Step step_ = Step::None;
};

}  // namespace

std::unique_ptr<PairChange> InstallChange(const LibraryPair& pair, Bytes module,
                                          ProtocolFiles protocol) {
  return std::make_unique<Install>(pair, std::move(module), std::move(protocol));
}

std::unique_ptr<PairChange> UninstallChange(const LibraryPair& pair) {
  return std::make_unique<Uninstall>(pair);
}

ChangeOutcome ApplyAll(InstallSystem& system,
                       const std::vector<std::unique_ptr<PairChange>>& changes) {
  ChangeOutcome outcome;
  for (std::size_t failed = 0; failed < changes.size(); ++failed) {
    const std::string line = changes[failed]->Apply(system);
    if (line.empty()) continue;
    outcome.Lines.push_back(line);
    for (std::size_t i = failed + 1; i-- > 0;) {
      for (std::string& left : changes[i]->Undo(system)) {
        outcome.Lines.push_back("could not undo: " + std::move(left));
        outcome.Undone = false;
      }
    }
    return outcome;
  }
  for (const auto& change : changes) {
    for (std::string& left : change->Finish(system)) outcome.Lines.push_back(std::move(left));
  }
  outcome.Applied = true;
  return outcome;
}

}  // namespace capi_install
