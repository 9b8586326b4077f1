#include "tools/capi-report/model/report_model.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "capi/message.h"
#include "capi/results.h"
#include "tools/capi-report/model/capi_values.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/number_text.h"

namespace capi_report {

// In the order of the page's list of problems.
constexpr ProblemKindText kKinds[] = {
    {ProblemKind::Unanswered, "unanswered", "Indications without their response"},
    {ProblemKind::Unconfirmed, "unconfirmed", "Requests without their confirmation"},
    {ProblemKind::Result, "result", "Call results other than 0"},
    {ProblemKind::Info, "info", "Confirmations with an Info other than 0"},
    {ProblemKind::Disconnect, "disconnect", "Disconnections that were not a normal clearing"},
    {ProblemKind::Cut, "cut", "Messages that end before their parameters"},
    {ProblemKind::Unreadable, "unreadable", "Data blocks the module could not read"},
    {ProblemKind::Late, "late", "Answers that came late"},
    {ProblemKind::Unknown, "unknown", "Messages the decoder does not know"},
    {ProblemKind::Incomplete, "incomplete", "Records that end before all their lines"},
    {ProblemKind::Unparsed, "unparsed", "Lines that are no part of a record"},
};

std::span<const ProblemKindText> ProblemKinds() {
  return kKinds;
}

std::string_view KindName(ProblemKind kind) {
  for (const ProblemKindText& k : kKinds) {
    if (k.Kind == kind) return k.Name;
  }
  return "";
}

std::string_view SeverityName(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

std::string_view DirectionName(Direction direction) {
  switch (direction) {
    case Direction::Unknown:
      return "";
    case Direction::Incoming:
      return "incoming";
    case Direction::Outgoing:
      return "outgoing";
  }
  return "";
}

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Open:
      return "open";
    case Outcome::Cleared:
      return "cleared";
    case Outcome::Rejected:
      return "rejected";
    case Outcome::Failed:
      return "failed";
  }
  return "";
}

namespace {

// The names of the entries go into a 16-bit column of the page.
constexpr std::size_t kMostNames = 0xFFFF;
// An answer to CONNECT_IND after this long (hundredths) comes too late: the
// network gives up on an unanswered call after about four seconds.
constexpr uint32_t kLateConnectAnswer = 400;
// Time stamps of one application that go back by more than this (hundredths)
// belong to another start: threads of one application may write a little out
// of order, never by a second.
constexpr uint32_t kTimeBackTolerance = 100;
// Unparsed lines quoted in a problem's text up to this many bytes.
constexpr std::size_t kQuoted = 80;
// The slowest calls of each kind that the report keeps.
constexpr std::size_t kSlowest = 5;
// Milliseconds in a day: times of day go round.
constexpr int64_t kDay = 24 * 60 * 60 * 1000;

std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

std::string HexNumber(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

std::string WithMeaning(std::string text, std::string_view meaning) {
  if (!meaning.empty()) {
    text += " (";
    text += meaning;
    text += ')';
  }
  return text;
}

std::string Seconds(uint32_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%02u s", hundredths / 100, hundredths % 100);
  return text;
}

std::optional<uint32_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFF) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Info values 0x0001 to 0x00FF accept the request with a remark.
Severity InfoSeverity(uint32_t info) {
  return info <= 0xFF ? Severity::Warning : Severity::Error;
}

// A message's name split into its command ("CONNECT_B3") and subcommand.
enum class Sub : uint8_t { Req, Conf, Ind, Resp, None };

Sub SubOf(std::string_view name, std::string_view& stem) {
  static constexpr std::pair<std::string_view, Sub> kSubs[] = {
      {"_REQ", Sub::Req}, {"_CONF", Sub::Conf}, {"_IND", Sub::Ind}, {"_RESP", Sub::Resp}};
  if (name.starts_with("UNKNOWN_")) return Sub::None;
  for (const auto& [suffix, sub] : kSubs) {
    if (name.ends_with(suffix)) {
      stem = name.substr(0, name.size() - suffix.size());
      return sub;
    }
  }
  return Sub::None;
}

}  // namespace

bool TowardsCapi(std::string_view name) {
  std::string_view stem;
  if (const Sub sub = SubOf(name, stem); sub != Sub::None)
    return sub == Sub::Req || sub == Sub::Resp;
  // "UNKNOWN_0x14_0x83": the subcommand's low bits tell REQ (0x80) and RESP (0x83).
  constexpr std::string_view kUnknown = "UNKNOWN_0x??_0x";
  if (!name.starts_with("UNKNOWN_0x") || name.size() != kUnknown.size() + 2) return false;
  const std::optional<uint32_t> sub = ParseHex(name.substr(kUnknown.size() - 2));
  return sub && ((*sub & 3) == (capi::kReq & 3) || (*sub & 3) == (capi::kResp & 3));
}

namespace {

// The bytes of a DATA_B3 data block: its DataLength, or what its dump shows
// when the line with the length was lost.
uint32_t DataBytes(const MessageRecord& message) {
  if (const auto length = message.Number32("DataLength")) return *length;
  const Parameter* data = message.Find("Data");
  if (data == nullptr || data->Note.Kind != MarkerKind::None || ParseHex(data->Value)) return 0;
  const std::optional<std::string> bytes = BytesOf(data->Value);
  return bytes ? static_cast<uint32_t>(bytes->size()) : 0;
}

// Maps keyed by owned texts that are looked up by views.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
template <typename T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

}  // namespace

class ReportBuilder::Impl {
 public:
  Impl() { model_.Names.emplace_back(); }

  EntryFacts AddRecord(const Record& record) {
    const uint32_t entry = model_.Entries++;
    EntryFacts facts;
    if (record.Incomplete) {
      const std::string_view name =
          record.Call() != nullptr ? record.Call()->Name : record.Message()->Name;
      AddProblem(entry, record.Line, Severity::Warning, ProblemKind::Incomplete,
                 std::string(name) + " ends before all its lines", &facts);
      facts.Flags |= page::EntryFlag::Incomplete;
    }
    if (record.Context) {
      facts.Process = record.Context->Process;
      facts.Thread = record.Context->Thread;
      facts.Clock = ClockOf(record);
      CountThread(record);
    }
    if (const CallRecord* call = record.Call()) {
      AddCall(entry, record, *call, facts);
    } else {
      AddMessage(entry, record, *record.Message(), facts);
    }
    facts.Run = run_->Index;
    return facts;
  }

  EntryFacts AddUnparsed(const UnparsedLine& line) {
    const uint32_t entry = model_.Entries++;
    model_.UnparsedLines += 1;
    EntryFacts facts;
    if (run_ == nullptr) StartRun(0, entry, line.Line, "");
    facts.Time = run_->Time;
    facts.Run = run_->Index;
    facts.Flags = page::EntryFlag::NoTime;
    std::string text = "line of no record";
    if (line.Length > line.Text.size()) {
      text += ", " + Grouped(line.Length) + " bytes";
    }
    text += ": ";
    // Cut where no UTF-8 sequence goes on.
    std::size_t quoted = std::min(kQuoted, line.Text.size());
    while (quoted > 0 && quoted < line.Text.size() &&
           (static_cast<unsigned char>(line.Text[quoted]) & 0xC0) == 0x80) {
      --quoted;
    }
    text += line.Text.substr(0, quoted);
    if (line.Length > quoted) text += "...";
    AddProblem(entry, line.Line, Severity::Warning, ProblemKind::Unparsed, std::move(text), &facts);
    return facts;
  }

  ReportModel& Finish() {
    std::vector<RunState*> open;
    for (auto& [stream, state] : runs_) open.push_back(&state);
    std::sort(open.begin(), open.end(),
              [](const RunState* a, const RunState* b) { return a->Index < b->Index; });
    for (RunState* state : open) FinishRun(*state, "not cleared in this protocol");
    runs_.clear();
    for (std::size_t i = 0; i < byName_.size(); ++i) {
      if (byName_[i].Count == 0) continue;
      auto& counts = isCallName_[i] ? model_.CallCounts : model_.MessageCounts;
      counts.emplace(model_.Names[i + 1], byName_[i]);
    }
    // Problems found at a run's end come in no order of their own.
    std::stable_sort(model_.Problems.begin(), model_.Problems.end(),
                     [](const Problem& a, const Problem& b) { return a.Entry < b.Entry; });
    std::stable_sort(model_.Patches.begin(), model_.Patches.end(),
                     [](const Patch& a, const Patch& b) { return a.Entry < b.Entry; });
    return model_;
  }

 private:
  // What the builder keeps of a connection beyond what the model shows.
  struct Open {
    std::optional<uint32_t> ConfInfo;  // CONNECT_CONF
    std::optional<uint32_t> Reject;    // CONNECT_RESP
    std::optional<uint32_t> ReasonB3;  // a DISCONNECT_B3_IND that was not a normal clearing
    bool Confirmed = false;            // an outgoing call got its CONNECT_CONF
    uint32_t UnconfirmedData = 0, UnansweredData = 0;
    DataFold Fold;
    bool InFold = false;
    std::string_view OpenText;  // how it stands when its run ends
    bool Settled = false;
  };

  // A request or indication that waits for its answer.
  struct Pending {
    uint32_t Entry = 0;
    uint32_t Line = 0;
    uint32_t Time = 0;
    uint32_t Name = 0;
    uint32_t Connection = 0;  // + 1
    bool Data = false;
  };

  // What the builder keeps of a run while it goes on. The records without
  // context are one stream of runs, those of each process another: a process
  // begins a run of its own.
  struct RunState {
    uint32_t Index = 0;                 // in the model's runs
    uint32_t Time = 0;                  // of its last message
    std::vector<uint32_t> Connections;  // + 1
    std::unordered_map<uint32_t, std::size_t> Apps;
    std::unordered_map<uint32_t, uint32_t> LastTime;  // by ApplID
    std::unordered_map<uint64_t, uint32_t> Plcis;
    std::unordered_map<uint64_t, uint32_t> ControllerGroups;
    std::unordered_map<uint32_t, uint32_t> PendingConnect;
    std::unordered_map<uint64_t, Pending> PendingRequests;
    std::unordered_map<uint64_t, Pending> PendingIndications;
  };

  // The stream of a record's runs: 0 without context, else its process + 1.
  static uint64_t StreamOf(const Record& record) {
    return record.Context ? uint64_t{record.Context->Process} + 1 : 0;
  }

  uint32_t NameId(std::string_view name, bool call) {
    static constexpr std::string_view kLastName = "UNKNOWN_";
    const auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    if (model_.Names.size() >= kMostNames - 1 && name != kLastName) {
      // A protocol with ever more unknown messages: the rest share one name.
      return NameId(kLastName, false);
    }
    const uint32_t id = static_cast<uint32_t>(model_.Names.size());
    model_.Names.emplace_back(name);
    names_.emplace(std::string(name), id);
    byName_.emplace_back();
    isCallName_.push_back(call);
    return id;
  }

  void Count(uint32_t name, uint32_t line, bool problem) {
    NameCount& count = byName_[name - 1];
    if (count.Count == 0) count.First = line;
    count.Count += 1;
    if (problem) count.Problems += 1;
  }

  void Explain(std::string_view parameter, uint32_t value, uint32_t line) {
    auto known = explained_.find(parameter);
    if (known == explained_.end()) {
      known = explained_.emplace(std::string(parameter), &model_.Explained[std::string(parameter)])
                  .first;
    }
    std::map<uint32_t, ExplainedValue>* values = known->second;
    auto [it, added] = values->try_emplace(value);
    if (added) {
      // Call results are Info values.
      it->second.Meaning =
          parameter == "Result" ? InfoText(value) : capi_report::Explain(parameter, value);
      it->second.First = line;
    }
    it->second.Count += 1;
  }

  // The time of day of a record with context, in milliseconds + 1, or 0. A call
  // record has its own. A message block is traced as its call returns: right after
  // its call record on the same thread it has that call's end, and teaches the
  // process how its tick count stands to the clock; else its tick count tells.
  uint32_t ClockOf(const Record& record) {
    const WriterContext& context = *record.Context;
    const uint64_t thread = uint64_t{context.Process} << 32 | context.Thread;
    if (record.Call() != nullptr) {
      if (!context.Timed()) {
        callEnded_.erase(thread);
        return 0;
      }
      callEnded_[thread] = static_cast<uint32_t>((context.MsOfDay + context.TookUs / 1000) % kDay);
      return context.MsOfDay + 1;
    }
    const int64_t ticks = int64_t{record.Message()->Hundredths} * 10;
    if (const auto ended = callEnded_.find(thread); ended != callEnded_.end()) {
      const uint32_t clock = ended->second;
      clockOffset_[context.Process] = clock - ticks;
      callEnded_.erase(ended);
      return clock + 1;
    }
    const auto offset = clockOffset_.find(context.Process);
    if (offset == clockOffset_.end()) return 0;
    return static_cast<uint32_t>(((ticks + offset->second) % kDay + kDay) % kDay) + 1;
  }

  void CountThread(const Record& record) {
    ThreadRecords& thread = model_.Threads[{record.Context->Process, record.Context->Thread}];
    if (thread.Records == 0) thread.FirstLine = record.Line;
    thread.Records += 1;
  }

  // The duration of a call record with the time form of context.
  void AddDuration(uint32_t entry, const Record& record, const CallRecord& call) {
    if (!record.Context || !record.Context->Timed()) return;
    const uint64_t took = record.Context->TookUs;
    auto found = model_.Durations.find(call.Name);
    if (found == model_.Durations.end())
      found = model_.Durations.emplace(call.Name, CallDurations()).first;
    CallDurations& durations = found->second;
    durations.Calls += 1;
    durations.TotalUs += took;
    std::vector<SlowCall>& slowest = durations.Slowest;
    if (slowest.size() == kSlowest && slowest.back().TookUs >= took) return;
    if (slowest.size() == kSlowest) slowest.pop_back();
    const auto at = std::upper_bound(slowest.begin(), slowest.end(), took,
                                     [](uint64_t t, const SlowCall& s) { return t > s.TookUs; });
    slowest.insert(at, SlowCall{entry, record.Line, took, std::string(record.Context->At)});
  }

  // Records a problem of an entry; `facts` is the entry's while it is being
  // added, null for an entry handed on before (which then gets a patch).
  void AddProblem(uint32_t entry, uint32_t line, Severity level, ProblemKind kind, std::string text,
                  EntryFacts* facts) {
    const uint8_t flag =
        level == Severity::Error ? page::EntryFlag::Error : page::EntryFlag::Warning;
    if (facts != nullptr) {
      facts->Flags |= flag;
    } else {
      model_.Patches.push_back({entry, flag});
    }
    model_.Problems.push_back({entry, line, level, kind, std::move(text)});
  }

  Application& App(uint32_t applId) {
    const auto found = run_->Apps.find(applId);
    if (found != run_->Apps.end()) return model_.Applications[found->second];
    run_->Apps.emplace(applId, model_.Applications.size());
    Application app;
    app.Run = run_->Index;
    app.ApplId = applId;
    model_.Applications.push_back(app);
    return model_.Applications.back();
  }

  // Starts a run of the stream, ending the one it had.
  void StartRun(uint64_t stream, uint32_t entry, uint32_t line, std::string why) {
    const auto had = runs_.find(stream);
    if (had != runs_.end()) {
      FinishRun(had->second, "not cleared in its run");
      runs_.erase(had);
    }
    Run run;
    run.FirstEntry = entry;
    run.FirstLine = line;
    run.Why = std::move(why);
    if (stream != 0) run.Process = static_cast<uint32_t>(stream - 1);
    RunState& state = runs_[stream];
    state.Index = static_cast<uint32_t>(model_.Runs.size());
    model_.Runs.push_back(std::move(run));
    run_ = &state;
  }

  // Makes the run of the record's stream the current one, starting it if the
  // stream has none; true when it was started.
  bool EnterRun(uint32_t entry, const Record& record) {
    const uint64_t stream = StreamOf(record);
    const auto found = runs_.find(stream);
    if (found != runs_.end()) {
      run_ = &found->second;
      return false;
    }
    std::string why;
    if (!model_.Runs.empty()) {
      why = stream != 0 ? "process " + std::to_string(stream - 1) : "records without a process";
    }
    StartRun(stream, entry, record.Line, std::move(why));
    return true;
  }

  // Ends what the run left open: nothing is carried into the next one.
  void FinishRun(RunState& state, std::string_view openText) {
    for (auto& [key, pending] : state.PendingRequests) Unmatched(pending, ProblemKind::Unconfirmed);
    for (auto& [key, pending] : state.PendingIndications) {
      Unmatched(pending, ProblemKind::Unanswered);
    }
    for (const uint32_t connection : state.Connections) {
      Open& open = open_[connection - 1];
      if (open.OpenText.empty()) open.OpenText = openText;
      Settle(connection - 1);
    }
  }

  void Unmatched(const Pending& pending, ProblemKind kind) {
    std::string_view stem;
    const std::string& name = model_.Names[pending.Name];
    const Sub sub = SubOf(name, stem);
    std::string text =
        name + (kind == ProblemKind::Unconfirmed ? " not confirmed: no " : " not answered: no ");
    text += std::string(stem) + (sub == Sub::Req ? "_CONF" : "_RESP");
    text += " with its number";
    if (pending.Data) text += " and DataHandle";
    text += " follows";
    AddProblem(pending.Entry, pending.Line, Severity::Error, kind, std::move(text), nullptr);
    if (pending.Connection != 0) {
      Connection& c = model_.Connections[pending.Connection - 1];
      c.Errors += 1;
    }
  }

  void AddCall(uint32_t entry, const Record& record, const CallRecord& call, EntryFacts& facts) {
    model_.Calls += 1;
    AddDuration(entry, record, call);
    facts.Name = NameId(call.Name, true);
    facts.Flags |= page::EntryFlag::NoTime;
    bool problem = false;
    const auto applIdText = call.Value("ApplID");
    const std::optional<uint32_t> parsed = applIdText ? ParseDecimal(*applIdText) : std::nullopt;
    const bool hasApplId = parsed.has_value();
    const uint32_t applId = parsed.value_or(0);
    if (call.Name == "CAPI_INSTALLED") {
      if (call.Value("Installed") == "FALSE") {
        problem = true;
        AddProblem(entry, record.Line, Severity::Error, ProblemKind::Result,
                   "CAPI_INSTALLED: FALSE", &facts);
      }
    } else if (call.Result) {
      const uint32_t result = *call.Result;
      if (result == capi::kQueueFull) {
        model_.QueueFull += 1;
      } else if (result == capi::kQueueEmpty) {
        model_.QueueEmpty += 1;
      } else if (result != 0) {
        problem = true;
        AddProblem(entry, record.Line, Severity::Error, ProblemKind::Result,
                   WithMeaning(std::string(call.Name) + ": " + Hex4(result), InfoText(result)),
                   &facts);
      }
      Explain("Result", result, record.Line);
    }
    const bool succeeded = call.Result == 0u && hasApplId;
    const bool registered = call.Name == "CAPI_REGISTER" && succeeded;
    if (!EnterRun(entry, record) && registered && run_->Apps.contains(applId) &&
        model_.Applications[run_->Apps[applId]].Registered) {
      StartRun(StreamOf(record), entry, record.Line,
               "ApplID " + std::to_string(applId) + " registered again");
    }
    facts.Time = run_->Time;
    Count(facts.Name, record.Line, problem);
    if (registered) {
      Application& app = App(applId);
      app.Registered = app.Registered.value_or(record.Line);
      if (const auto blocks = call.Value("maxBDataBlocks"))
        app.MaxBDataBlocks = ParseDecimal(*blocks);
    }
    // A failed registration has no application.
    if (hasApplId && (call.Name != "CAPI_REGISTER" || registered)) facts.ApplId = applId;
    if (call.Name == "CAPI_RELEASE" && succeeded) App(applId).Released = record.Line;
  }

  void AddMessage(uint32_t entry, const Record& record, const MessageRecord& message,
                  EntryFacts& facts) {
    model_.Messages += 1;
    facts.Name = NameId(message.Name, false);
    facts.ApplId = message.ApplId;
    facts.Time = message.Hundredths;
    EnterRun(entry, record);
    const auto last = run_->LastTime.find(message.ApplId);
    if (last != run_->LastTime.end() && message.Hundredths + kTimeBackTolerance < last->second) {
      StartRun(StreamOf(record), entry, record.Line,
               "time stamps of ApplID " + std::to_string(message.ApplId) + " go back");
    }
    run_->LastTime[message.ApplId] = message.Hundredths;
    run_->Time = message.Hundredths;
    Run& run = model_.Runs[run_->Index];
    if (!run.FirstTime) {
      run.FirstTime = message.Hundredths;
      run.FirstTimeText = message.Time;
    }
    run.LastTime = message.Hundredths;
    run.LastTimeText = message.Time;

    const bool problem = MessageProblem(entry, record, message, facts);
    Count(facts.Name, record.Line, problem);
    App(message.ApplId).Messages += 1;
    for (const Parameter& p : message.Params) {
      if (p.HasMembers || p.Note.Kind != MarkerKind::None || !Explained(p.Name)) continue;
      if (const auto value = ParseHex(p.Value)) Explain(p.Name, *value, p.Line);
    }
    facts.Connection = Group(entry, record, message, problem, facts);
    Pair(entry, record, message, facts);
  }

  // The problem of the message's own content, if it has one (at most one).
  bool MessageProblem(uint32_t entry, const Record& record, const MessageRecord& message,
                      EntryFacts& facts) {
    const uint32_t line = record.Line;
    if (message.Unknown()) {
      AddProblem(entry, line, Severity::Warning, ProblemKind::Unknown, std::string(message.Name),
                 &facts);
      return true;
    }
    for (const Parameter& p : message.Params) {
      if (p.Note.Kind == MarkerKind::None) continue;
      const std::size_t open = p.Value.find('[');
      std::string text = std::string(message.Name) + " " + std::string(p.Name) + ": ";
      text += p.Value.substr(open == std::string_view::npos ? 0 : open);
      AddProblem(entry, line, Severity::Error,
                 p.Note.Kind == MarkerKind::Unreadable ? ProblemKind::Unreadable : ProblemKind::Cut,
                 std::move(text), &facts);
      return true;
    }
    const std::string_view name = message.Name;
    if (name.ends_with("_CONF")) {
      const auto info = message.Number32("Info");
      if (info && *info != 0) {
        AddProblem(entry, line, InfoSeverity(*info), ProblemKind::Info,
                   WithMeaning(std::string(name) + " Info " + Hex4(*info), InfoText(*info)),
                   &facts);
        return true;
      }
    }
    if (name == "DISCONNECT_IND") {
      const auto reason = message.Number32("Reason");
      if (reason && !NormalClearing(*reason)) {
        AddProblem(entry, line, Severity::Error, ProblemKind::Disconnect,
                   WithMeaning(std::string(name) + " Reason " + Hex4(*reason), ReasonText(*reason)),
                   &facts);
        return true;
      }
    }
    if (name == "DISCONNECT_B3_IND") {
      const auto reason = message.Number32("Reason_B3");
      if (reason && !NormalClearingB3(*reason)) {
        AddProblem(
            entry, line, Severity::Error, ProblemKind::Disconnect,
            WithMeaning(std::string(name) + " Reason_B3 " + Hex4(*reason), ReasonText(*reason)),
            &facts);
        return true;
      }
    }
    return false;
  }

  static uint64_t PlciKey(uint32_t applId, uint32_t controller, uint32_t plci) {
    return (uint64_t{applId} << 16) | (controller << 8) | plci;
  }

  uint32_t NewConnection(uint32_t entry, const Record& record, const MessageRecord& message,
                         const EntryFacts& facts, uint32_t controller, uint32_t plci,
                         bool controllerLevel) {
    Connection c;
    c.Run = run_->Index;
    c.ApplId = message.ApplId;
    c.Controller = controller;
    c.Plci = plci;
    c.ControllerLevel = controllerLevel;
    c.FirstEntry = entry;
    c.FirstLine = record.Line;
    c.StartTime = message.Hundredths;
    c.StartClock = facts.Clock;
    c.MaxBDataBlocks = App(message.ApplId).MaxBDataBlocks;
    if (message.Name == "CONNECT_IND" || message.Name == "CONNECT_REQ") {
      c.Way = message.Name == "CONNECT_IND" ? Direction::Incoming : Direction::Outgoing;
      if (const Parameter* p = message.Find("CallingPartyNumber")) {
        c.Calling = PartyDigits(p->Value, true);
      }
      if (const Parameter* p = message.Find("CalledPartyNumber")) {
        c.Called = PartyDigits(p->Value, false);
      }
      c.Cip = message.Number32("CIPValue");
    }
    model_.Connections.push_back(std::move(c));
    open_.emplace_back();
    const auto connection = static_cast<uint32_t>(model_.Connections.size());
    run_->Connections.push_back(connection);
    return connection;
  }

  // Puts the message into its connection; returns the connection + 1, or 0.
  uint32_t Group(uint32_t entry, const Record& record, const MessageRecord& message, bool problem,
                 const EntryFacts& facts) {
    const auto address = message.Number32("Controller/PLCI/NCCI");
    if (!address) return 0;
    const uint32_t controller = ControllerOf(*address);
    const uint32_t plci = PlciOf(*address);
    const uint32_t requestKey = (message.ApplId & 0xFFFF) << 16 | (message.Number & 0xFFFF);
    uint32_t connection = 0;
    if (message.Name == "CONNECT_REQ") {
      // The call gets its PLCI with CONNECT_CONF.
      connection = NewConnection(entry, record, message, facts, controller, 0, false);
      run_->PendingConnect[requestKey] = connection;
    } else if (const auto request = run_->PendingConnect.find(requestKey);
               message.Name == "CONNECT_CONF" && request != run_->PendingConnect.end()) {
      connection = request->second;
      run_->PendingConnect.erase(request);
      Open& state = open_[connection - 1];
      state.Confirmed = true;
      state.ConfInfo = message.Number32("Info");
      if (plci != 0) {
        model_.Connections[connection - 1].Plci = plci;
        run_->Plcis[PlciKey(message.ApplId, controller, plci)] = connection;
      }
    } else if (plci == 0) {
      auto [it, added] =
          run_->ControllerGroups.try_emplace(PlciKey(message.ApplId, controller, 0), 0);
      if (added) it->second = NewConnection(entry, record, message, facts, controller, 0, true);
      connection = it->second;
    } else {
      const uint64_t key = PlciKey(message.ApplId, controller, plci);
      auto it = run_->Plcis.find(key);
      if (it == run_->Plcis.end() || message.Name == "CONNECT_IND") {
        it = run_->Plcis
                 .insert_or_assign(
                     key, NewConnection(entry, record, message, facts, controller, plci, false))
                 .first;
      }
      connection = it->second;
      if (message.Name == "DISCONNECT_RESP") run_->Plcis.erase(it);  // the PLCI is free again
    }
    Add(connection, entry, record, message, *address, problem, facts);
    return connection;
  }

  void Add(uint32_t connection, uint32_t entry, const Record& record, const MessageRecord& message,
           uint32_t address, bool problem, const EntryFacts& facts) {
    Connection& c = model_.Connections[connection - 1];
    Open& state = open_[connection - 1];
    c.Messages += 1;
    c.LastEntry = entry;
    c.LastLine = record.LastLine;
    c.EndTime = message.Hundredths;
    c.EndClock = facts.Clock;
    if ((facts.Flags & page::EntryFlag::Error) != 0) c.Errors += 1;
    if ((facts.Flags & page::EntryFlag::Warning) != 0) c.Warnings += 1;
    const uint32_t ncci = NcciOf(address);
    if (ncci != 0 && std::find(c.Nccis.begin(), c.Nccis.end(), ncci) == c.Nccis.end()) {
      c.Nccis.push_back(ncci);
    }
    if (message.Name == "CONNECT_RESP") state.Reject = message.Number32("Reject");
    if (message.Name == "DISCONNECT_IND") c.Reason = message.Number32("Reason");
    if (message.Name == "DISCONNECT_B3_IND") {
      const auto reason = message.Number32("Reason_B3");
      if (reason && !NormalClearingB3(*reason)) state.ReasonB3 = reason;
    }
    if (message.Name == "DISCONNECT_RESP") state.OpenText = {};
    const bool data = message.Name.starts_with("DATA_B3_");
    if (data) {
      const uint32_t bytes =
          message.Name == "DATA_B3_REQ" || message.Name == "DATA_B3_IND" ? DataBytes(message) : 0;
      const bool sent = message.Name == "DATA_B3_REQ";
      (sent ? c.BytesSent : c.BytesReceived) += bytes;
      if (!state.InFold) {
        state.Fold = DataFold{entry, entry, 0, 0, 0, 0};
        state.InFold = true;
      }
      DataFold& fold = state.Fold;
      fold.LastEntry = entry;
      fold.Messages += 1;
      (sent ? fold.BytesSent : fold.BytesReceived) += bytes;
      if (problem) fold.Problems += 1;
    } else {
      CloseFold(connection);
    }
  }

  void CloseFold(uint32_t connection) {
    Open& state = open_[connection - 1];
    if (!state.InFold) return;
    state.InFold = false;
    if (state.Fold.Messages > 1) model_.Connections[connection - 1].Folds.push_back(state.Fold);
  }

  // Pairs a REQ with its CONF and an IND with its RESP, by ApplID, command and
  // message number; DATA_B3 by DataHandle as well.
  void Pair(uint32_t entry, const Record& record, const MessageRecord& message, EntryFacts& facts) {
    std::string_view stem;
    const Sub sub = SubOf(message.Name, stem);
    if (sub == Sub::None) return;
    const bool data = stem == "DATA_B3";
    const auto handle = data ? message.Number32("DataHandle") : std::nullopt;
    auto stemId = stems_.find(stem);
    if (stemId == stems_.end()) {
      stemId = stems_.emplace(std::string(stem), static_cast<uint32_t>(stems_.size())).first;
    }
    const uint64_t key =
        (uint64_t{message.ApplId & 0xFFFF} << 48) | (uint64_t{stemId->second & 0xFF} << 40) |
        (uint64_t{message.Number & 0xFFFF} << 24) | (handle ? uint64_t{*handle & 0xFFFF} + 1 : 0);
    const bool asking = sub == Sub::Req || sub == Sub::Ind;
    auto& pending =
        sub == Sub::Req || sub == Sub::Conf ? run_->PendingRequests : run_->PendingIndications;
    const ProblemKind kind =
        sub == Sub::Req || sub == Sub::Conf ? ProblemKind::Unconfirmed : ProblemKind::Unanswered;
    if (asking) {
      Pending waiting{entry, record.Line, message.Hundredths, facts.Name, facts.Connection, data};
      auto [it, fresh] = pending.try_emplace(key, waiting);
      if (!fresh) {
        // The number came again before the answer to its first use.
        Unmatched(it->second, kind);
        Outstanding(it->second, -1);
        it->second = waiting;
      }
      Outstanding(waiting, +1);
      return;
    }
    const auto found = pending.find(key);
    if (found == pending.end()) return;
    const Pending asked = found->second;
    pending.erase(found);
    Outstanding(asked, -1);
    facts.Partner = static_cast<int32_t>(asked.Entry) - static_cast<int32_t>(entry);
    const std::string& askedName = model_.Names[asked.Name];
    if (askedName == "CONNECT_IND" && message.Hundredths > asked.Time + kLateConnectAnswer) {
      AddProblem(asked.Entry, asked.Line, Severity::Warning, ProblemKind::Late,
                 "CONNECT_IND answered after " + Seconds(message.Hundredths - asked.Time) +
                     ", by CONNECT_RESP at line " + std::to_string(record.Line),
                 nullptr);
      if (asked.Connection != 0) model_.Connections[asked.Connection - 1].Warnings += 1;
    }
  }

  // Counts the data blocks waiting for their answer in the connection.
  void Outstanding(const Pending& pending, int change) {
    if (!pending.Data || pending.Connection == 0) return;
    Connection& c = model_.Connections[pending.Connection - 1];
    Open& state = open_[pending.Connection - 1];
    const bool request = model_.Names[pending.Name] == "DATA_B3_REQ";
    uint32_t& now = request ? state.UnconfirmedData : state.UnansweredData;
    uint32_t& most = request ? c.MostUnconfirmedData : c.MostUnansweredData;
    now = change > 0 ? now + 1 : (now > 0 ? now - 1 : 0);
    most = std::max(most, now);
  }

  // The outcome of a connection whose run has ended or whose PLCI is free.
  void Settle(std::size_t index) {
    Connection& c = model_.Connections[index];
    Open& state = open_[index];
    if (state.Settled) return;
    state.Settled = true;
    CloseFold(static_cast<uint32_t>(index + 1));
    if (c.ControllerLevel) return;
    if (state.ConfInfo && InfoSeverity(*state.ConfInfo) == Severity::Error) {
      c.Result = Outcome::Failed;
      c.OutcomeText =
          WithMeaning("failed: Info " + Hex4(*state.ConfInfo), InfoText(*state.ConfInfo));
    } else if (c.Way == Direction::Outgoing && !state.Confirmed) {
      c.Result = Outcome::Failed;
      c.OutcomeText = "failed: no CONNECT_CONF";
    } else if (state.Reject && *state.Reject != 0) {
      c.Result = Outcome::Rejected;
      c.OutcomeText =
          WithMeaning("rejected: Reject " + HexNumber(*state.Reject), RejectText(*state.Reject));
    } else if (c.Reason && !NormalClearing(*c.Reason)) {
      c.Result = Outcome::Failed;
      c.OutcomeText = WithMeaning("failed: Reason " + Hex4(*c.Reason), ReasonText(*c.Reason));
    } else if (state.ReasonB3) {
      c.Result = Outcome::Failed;
      c.OutcomeText =
          WithMeaning("failed: Reason_B3 " + Hex4(*state.ReasonB3), ReasonText(*state.ReasonB3));
    } else if (c.Reason) {
      c.Result = Outcome::Cleared;
      c.OutcomeText = WithMeaning("cleared: Reason " + Hex4(*c.Reason), ReasonText(*c.Reason));
    } else {
      c.Result = Outcome::Open;
      c.OutcomeText = std::string(state.OpenText);
    }
  }

  ReportModel model_;
  TextMap<uint32_t> names_;
  std::vector<NameCount> byName_;  // by name id - 1, as isCallName_
  std::vector<bool> isCallName_;
  TextMap<std::map<uint32_t, ExplainedValue>*> explained_;
  TextMap<uint32_t> stems_;
  std::vector<Open> open_;                       // by connection
  std::unordered_map<uint64_t, RunState> runs_;  // the open run of each stream
  RunState* run_ = nullptr;                      // of the record being added
  // Times of day: the end of the call record a thread wrote last, by process
  // and thread; the clock less the tick count of each process.
  std::unordered_map<uint64_t, uint32_t> callEnded_;
  std::unordered_map<uint32_t, int64_t> clockOffset_;
};

ReportBuilder::ReportBuilder() : impl_(std::make_unique<Impl>()) {}
ReportBuilder::~ReportBuilder() = default;

EntryFacts ReportBuilder::AddRecord(const Record& record) {
  return impl_->AddRecord(record);
}

EntryFacts ReportBuilder::AddUnparsed(const UnparsedLine& line) {
  return impl_->AddUnparsed(line);
}

ReportModel& ReportBuilder::Finish() {
  return impl_->Finish();
}

}  // namespace capi_report
