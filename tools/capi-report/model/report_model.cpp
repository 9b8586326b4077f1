#include "tools/capi-report/model/report_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "capi/message.h"
#include "capi/results.h"
#include "decoder/message_catalogue.h"
#include "tools/capi-report/model/call_states.h"
#include "tools/capi-report/model/capi_values.h"
#include "tools/capi-report/model/dump_text.h"
#include "tools/capi-report/model/element_text.h"
#include "tools/capi-report/number_text.h"

namespace capi_report {

// In the order of the page's list of problems.
constexpr ProblemKindText kKinds[] = {
    {ProblemKind::Lost, "lost", "Records the module could not write"},
    {ProblemKind::Ended, "ended", "Processes that ended with calls up"},
    {ProblemKind::State, "state", "Messages that the state of their call does not allow"},
    {ProblemKind::Data, "data", "Data blocks beyond what the registration allows"},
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
// The calls' times of day are the local time, which the end of summer time sets
// back by an hour (milliseconds).
constexpr int64_t kLocalTimeBackTolerance = (60 * 60 + 1) * 1000;
// Unparsed lines quoted in a problem's text up to this many bytes.
constexpr std::size_t kQuoted = 80;
// The slowest calls of each kind that the report keeps.
constexpr std::size_t kSlowest = 5;
// Milliseconds in a day: times of day go round.
constexpr int64_t kDay = 24 * 60 * 60 * 1000;
// The calls that a problem of a process that ended names one by one.
constexpr std::size_t kNamedCalls = 5;
// The texts of one parameter's readouts that the model keeps with their counts.
constexpr std::size_t kMostDecoded = 50;
// The name the page and the JSON give the module's note of records it lost.
constexpr std::string_view kLostName = "[records lost]";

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

// A party number as the call list shows it: its digits, or why there are none.
std::string PartyShown(std::string_view rendering) {
  if (rendering == "default") return {};
  const std::optional<std::string> bytes = BytesOf(rendering);
  if (!bytes || bytes->empty()) return std::string(rendering);
  const PartyNumber number = ReadPartyNumber(*bytes);
  return number.Digits.empty() ? std::string(number.Shown) : number.Digits;
}

// The shape of a problem's text: its decimal numbers (lines, times, counts) left
// out, its hex values kept.
std::string ProblemShape(std::string_view text) {
  std::string shape;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "0x") {
      std::size_t end = i + 2;
      while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
      shape += text.substr(i, end - i);
      i = end;
    } else if (text[i] >= '0' && text[i] <= '9') {
      shape += '#';
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    } else {
      shape += text[i++];
    }
  }
  return shape;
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
  explicit Impl(const ProtocolFiles& files) : files_(files) {
    model_.Names.emplace_back();
    names_.emplace_back();
  }

  // A later file begins. Unless it goes on from where the files before ended,
  // what they left open ends there, and its records begin runs of their own.
  void BeginFile(const FileStart& start) {
    file_ += 1;
    std::string why = Discontinued(start);
    if (why.empty()) return;
    CloseRuns("not cleared in its file");
    registrations_.clear();
    callEnded_.clear();
    clockOffset_.clear();
    fileWhy_ = std::move(why);
  }

  EntryFacts AddRecord(const Record& record) {
    const uint32_t entry = model_.Entries++;
    readouts_.clear();
    EntryFacts facts;
    if (record.Context) {
      facts.Process = record.Context->Process;
      facts.Thread = record.Context->Thread;
      facts.Clock = ClockOf(record);
      CountThread(record);
    }
    if (const CallRecord* call = record.Call()) {
      facts.Name = NameId(call->Name, NameRole::Call);
    } else if (const MessageRecord* message = record.Message()) {
      facts.Name = NameId(message->Name, NameRole::Message);
    } else {
      facts.Name = NameId(kLostName, NameRole::Other);
    }
    if (record.Incomplete) {
      AddProblem(entry, record.Line, Severity::Warning, ProblemKind::Incomplete,
                 model_.Names[facts.Name] + " ends before all its lines", &facts);
      facts.Flags |= page::EntryFlag::Incomplete;
    }
    if (const CallRecord* call = record.Call()) {
      if (record.Context && record.Context->Timed()) lastAt_.assign(record.Context->At);
      AddCall(entry, record, *call, facts);
    } else if (const MessageRecord* message = record.Message()) {
      AddMessage(entry, record, *message, facts);
    } else {
      AddLost(entry, record, facts);
    }
    facts.Run = run_->Index;
    run_->LastEntry = entry;
    run_->LastLine = record.Line;
    run_->LastName = facts.Name;
    run_->HasRecords = true;
    lastRecord_ = entry;
    return facts;
  }

  EntryFacts AddUnparsed(const UnparsedLine& line) {
    const uint32_t entry = model_.Entries++;
    readouts_.clear();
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

  const std::vector<Readout>& Readouts() const { return readouts_; }

  ReportModel& Finish() {
    CloseRuns("not cleared in this protocol");
    // Problems found at a run's end come in no order of their own.
    std::stable_sort(model_.Problems.begin(), model_.Problems.end(),
                     [](const Problem& a, const Problem& b) { return a.Entry < b.Entry; });
    std::stable_sort(model_.Patches.begin(), model_.Patches.end(),
                     [](const Patch& a, const Patch& b) { return a.Entry < b.Entry; });
    GroupProblems();
    for (std::size_t i = 1; i < names_.size(); ++i) {
      if (names_[i].Count.Count == 0 || names_[i].Role == NameRole::Other) continue;
      auto& counts = names_[i].Role == NameRole::Call ? model_.CallCounts : model_.MessageCounts;
      counts.emplace(model_.Names[i], names_[i].Count);
    }
    return model_;
  }

 private:
  enum class NameRole : uint8_t { Call, Message, Other };

  // What the builder knows of a name: its counts, and for a catalogued message
  // its command and subcommand.
  struct NameInfo {
    NameRole Role = NameRole::Other;
    bool Catalogued = false;
    uint8_t Command = 0;
    uint8_t Subcommand = 0;
    NameCount Count;
  };

  // What the builder keeps of a connection beyond what the model shows.
  struct Open {
    CallFacts Call;
    uint32_t UnconfirmedData = 0, UnansweredData = 0;
    DataFold Fold;
    bool InFold = false;
    std::string OpenText;  // how it stands when its run ends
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
    bool BeforeGap = false;  // records were lost after it: its answer may be among them
  };

  // An NCCI of a PLCI, as its application sees it.
  struct NcciTrack {
    uint32_t Ncci = 0;
    NcciState State = NcciState::Unknown;
    uint32_t SinceName = 0, SinceLine = 0;  // the message that brought the state
    // The DATA_B3_REQs not confirmed: by DataHandle, how many and the line of the last.
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> Handles;
    uint32_t Outstanding = 0;
  };

  // A PLCI of an application: its call, its state and its NCCIs.
  struct PlciTrack {
    uint32_t Connection = 0;  // + 1
    PlciState State = PlciState::Unknown;
    uint32_t SinceName = 0, SinceLine = 0;
    std::vector<NcciTrack> Nccis;
    // The CONNECT_IND that made it: its pairing key; until its first answer
    // (ALERT_REQ or CONNECT_RESP) Ringing, with its entry, line and time.
    uint64_t RingKey = 0;
    bool Ringing = false;
    uint32_t RingEntry = 0, RingLine = 0, RingTime = 0, RingName = 0;
  };

  // What the builder keeps of a run while it goes on. The records without
  // context are one stream of runs, those of each process another: a process
  // begins a run of its own.
  struct RunState {
    uint32_t Index = 0;                 // in the model's runs
    uint64_t Stream = 0;                // see StreamOf
    uint32_t Time = 0;                  // of its last message
    std::vector<uint32_t> Connections;  // + 1
    std::unordered_map<uint32_t, std::size_t> Apps;
    std::unordered_map<uint32_t, uint32_t> LastTime;  // by ApplID
    std::unordered_map<uint64_t, PlciTrack> Plcis;
    std::unordered_map<uint64_t, uint32_t> ControllerGroups;
    std::unordered_map<uint32_t, uint32_t> PendingConnect;
    std::unordered_map<uint64_t, Pending> PendingRequests;
    std::unordered_map<uint64_t, Pending> PendingIndications;
    std::unordered_map<uint32_t, uint32_t> DataConnection;  // by ApplID: of its last DATA_B3_REQ
    bool Gap = false;  // records of it were lost: what it holds may be out of date
    bool HasRecords = false;
    uint32_t LastEntry = 0, LastLine = 0, LastName = 0;  // of its last record
  };

  // The stream of a record's runs: 0 without context, else its process + 1.
  static uint64_t StreamOf(const Record& record) {
    return record.Context ? uint64_t{record.Context->Process} + 1 : 0;
  }

  uint32_t NameId(std::string_view name, NameRole role) {
    static constexpr std::string_view kLastName = "UNKNOWN_";
    const auto found = nameIds_.find(name);
    if (found != nameIds_.end()) return found->second;
    if (model_.Names.size() >= kMostNames - 1 && name != kLastName) {
      // A protocol with ever more unknown messages: the rest share one name.
      return NameId(kLastName, NameRole::Message);
    }
    const uint32_t id = static_cast<uint32_t>(model_.Names.size());
    model_.Names.emplace_back(name);
    nameIds_.emplace(std::string(name), id);
    NameInfo info;
    info.Role = role;
    if (role == NameRole::Message) {
      for (const decoder::MessageEntry& m : decoder::Messages()) {
        if (m.Name != name) continue;
        info.Catalogued = true;
        info.Command = m.Command;
        info.Subcommand = m.Subcommand;
      }
    }
    names_.push_back(info);
    return id;
  }

  void Count(uint32_t name, uint32_t line) {
    NameCount& count = names_[name].Count;
    if (count.Count == 0) count.First = line;
    count.Count += 1;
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
    if (record.Message() == nullptr) {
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
  // added, null for an entry handed on before (which then gets a patch), whose
  // name is `name`.
  void AddProblem(uint32_t entry, uint32_t line, Severity level, ProblemKind kind, std::string text,
                  EntryFacts* facts, uint32_t name = 0) {
    const uint8_t flag =
        level == Severity::Error ? page::EntryFlag::Error : page::EntryFlag::Warning;
    if (facts != nullptr) {
      facts->Flags |= flag;
      name = facts->Name;
    } else {
      model_.Patches.push_back({entry, flag});
    }
    Problem problem{entry, line, level, kind, std::move(text)};
    problem.Name = name;
    model_.Problems.push_back(std::move(problem));
  }

  // A problem found after its entry, counted in its connection.
  void AddLaterProblem(uint32_t entry, uint32_t line, uint32_t name, uint32_t connection,
                       Severity level, ProblemKind kind, std::string text) {
    AddProblem(entry, line, level, kind, std::move(text), nullptr, name);
    if (connection == 0) return;
    Connection& c = model_.Connections[connection - 1];
    (level == Severity::Error ? c.Errors : c.Warnings) += 1;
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

  // The application registered in this run: every PLCI it has is in the protocol.
  bool KnownFromStart(uint32_t applId) const {
    const auto found = run_->Apps.find(applId);
    return !run_->Gap && found != run_->Apps.end() &&
           model_.Applications[found->second].Registered.has_value();
  }

  // Why a later file does not go on from the files before, or empty when it does:
  // the tick count of its first message block more than a second before that of
  // the last one before it, or the time of day at which its first call began
  // before that of the last call before it, by more than the hour that the end
  // of summer time gives back.
  std::string Discontinued(const FileStart& start) const {
    const std::string head =
        files_.Name(file_) + " does not continue " + files_.Name(file_ - 1) + ": ";
    if (start.Hundredths && lastHundredths_ &&
        *start.Hundredths + kTimeBackTolerance < *lastHundredths_) {
      return head + "its time stamps go back from " + TicksText(*lastHundredths_) + " to " +
             TicksText(*start.Hundredths);
    }
    const std::optional<int64_t> first = MillisecondsOf(start.At);
    const std::optional<int64_t> last = MillisecondsOf(lastAt_);
    if (first && last && *first + kLocalTimeBackTolerance < *last) {
      return head + "the times of its calls go back from " + lastAt_ + " to " + start.At;
    }
    return {};
  }

  // Ends every open run: nothing is carried on from them.
  void CloseRuns(std::string_view openText) {
    std::vector<RunState*> open;
    for (auto& [stream, state] : runs_) open.push_back(&state);
    std::sort(open.begin(), open.end(),
              [](const RunState* a, const RunState* b) { return a->Index < b->Index; });
    for (RunState* state : open) {
      FinishRun(*state, openText);
      // A process that wrote nothing more while others went on has ended.
      if (state->Stream != 0 && state->HasRecords && state->LastEntry != lastRecord_) {
        Ended(*state);
      }
    }
    runs_.clear();
    run_ = nullptr;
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
    // The first run of a file that does not continue the one before says so.
    run.Why = fileWhy_.empty() ? std::move(why) : std::exchange(fileWhy_, {});
    if (stream != 0) run.Process = static_cast<uint32_t>(stream - 1);
    RunState& state = runs_[stream];
    state.Index = static_cast<uint32_t>(model_.Runs.size());
    state.Stream = stream;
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

  // The last record of a process that wrote no more, while the protocol went on:
  // its calls still up there, and its ApplIDs that another process registered
  // after it without their release, tell that it ended there. A process that
  // only listens writes nothing while it waits: its ApplIDs alone tell nothing.
  void Ended(const RunState& state) {
    const uint32_t process = static_cast<uint32_t>(state.Stream - 1);
    std::vector<uint32_t> up;
    for (const uint32_t connection : state.Connections) {
      const Connection& c = model_.Connections[connection - 1];
      if (!c.ControllerLevel && c.Result == Outcome::Open) up.push_back(connection);
    }
    std::vector<uint32_t> registered;
    for (const auto& [applId, index] : state.Apps) {
      const Application& app = model_.Applications[index];
      if (!app.Registered || app.Released) continue;
      const auto later = registrations_.find(applId);
      const bool takenOver =
          later != registrations_.end() &&
          std::any_of(later->second.begin(), later->second.end(), [&](const auto& r) {
            return r.first > state.LastEntry && r.second != state.Stream;
          });
      if (takenOver || !up.empty()) registered.push_back(applId);
    }
    if (up.empty() && registered.empty()) return;
    std::sort(registered.begin(), registered.end());
    std::string text = "process " + std::to_string(process) + " ended here with";
    if (!up.empty()) {
      text += " " + std::to_string(up.size()) + (up.size() == 1 ? " call up (" : " calls up (");
      for (std::size_t i = 0; i < up.size() && i < kNamedCalls; ++i) {
        const Connection& c = model_.Connections[up[i] - 1];
        if (i > 0) text += ", ";
        text += "ApplID " + std::to_string(c.ApplId) + " PLCI " +
                (c.Plci != 0 ? HexNumber(c.Plci << 8 | c.Controller) : std::string("none"));
      }
      if (up.size() > kNamedCalls) text += ", ...";
      text += ")";
    }
    if (!registered.empty()) {
      text += up.empty() ? " " : " and ";
      text += registered.size() == 1 ? "ApplID " : "ApplIDs ";
      for (std::size_t i = 0; i < registered.size(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(registered[i]);
      }
      text += " not released";
    }
    text += ", while the protocol goes on";
    AddProblem(state.LastEntry, state.LastLine, Severity::Error, ProblemKind::Ended,
               std::move(text), nullptr, state.LastName);
    const std::string ended = "not cleared: process " + std::to_string(process) + " ended at " +
                              files_.LineText(state.LastLine);
    for (const uint32_t connection : up) {
      Connection& c = model_.Connections[connection - 1];
      c.OutcomeText = ended;
      c.Errors += 1;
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
    if (pending.BeforeGap) text += ", but records were lost after it";
    AddLaterProblem(pending.Entry, pending.Line, pending.Name, pending.Connection,
                    pending.BeforeGap ? Severity::Warning : Severity::Error, kind, std::move(text));
  }

  void AddCall(uint32_t entry, const Record& record, const CallRecord& call, EntryFacts& facts) {
    model_.Calls += 1;
    AddDuration(entry, record, call);
    facts.Flags |= page::EntryFlag::NoTime;
    const auto applIdText = call.Value("ApplID");
    const std::optional<uint32_t> parsed = applIdText ? ParseDecimal(*applIdText) : std::nullopt;
    const bool hasApplId = parsed.has_value();
    const uint32_t applId = parsed.value_or(0);
    if (call.Name == "CAPI_INSTALLED") {
      if (call.Value("Installed") == "FALSE") {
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
    Count(facts.Name, record.Line);
    if (registered) {
      registrations_[applId].emplace_back(entry, run_->Stream);
      Application& app = App(applId);
      app.Registered = app.Registered.value_or(record.Line);
      if (const auto blocks = call.Value("maxBDataBlocks"))
        app.MaxBDataBlocks = ParseDecimal(*blocks);
      if (const auto length = call.Value("maxBDataLen")) app.MaxBDataLen = ParseDecimal(*length);
    }
    // A failed registration has no application.
    if (hasApplId && (call.Name != "CAPI_REGISTER" || registered)) facts.ApplId = applId;
    if (call.Name == "CAPI_RELEASE" && succeeded) App(applId).Released = record.Line;
    if (call.Name == "CAPI_PUT_MESSAGE" && call.Result == capi::kQueueFull && hasApplId) {
      Refused(applId, facts);
    }
  }

  // A CAPI_PUT_MESSAGE refused because the queue is full, while its application
  // sends data: it belongs to that transfer.
  void Refused(uint32_t applId, EntryFacts& facts) {
    const auto found = run_->DataConnection.find(applId);
    if (found == run_->DataConnection.end()) return;
    Open& state = open_[found->second - 1];
    if (!state.InFold) return;
    facts.Connection = found->second;
    state.Fold.Refused += 1;
    model_.Connections[found->second - 1].Refused += 1;
  }

  void AddLost(uint32_t entry, const Record& record, EntryFacts& facts) {
    facts.Flags |= page::EntryFlag::NoTime;
    EnterRun(entry, record);
    facts.Time = run_->Time;
    const uint64_t lost = record.LostRecords;
    std::string text = Grouped(lost) + (lost == 1 ? " record lost" : " records lost");
    if (record.Context) text += " in process " + std::to_string(record.Context->Process);
    text += ": the module could not write them";
    AddProblem(entry, record.Line, Severity::Error, ProblemKind::Lost, std::move(text), &facts);
    // What was lost may have changed any call: judge no state from before it.
    run_->Gap = true;
    for (auto& [key, plci] : run_->Plcis) {
      if (plci.State != PlciState::Gone) plci.State = PlciState::Unknown;
      plci.Ringing = false;
      for (NcciTrack& ncci : plci.Nccis) {
        if (ncci.State != NcciState::Gone) ncci.State = NcciState::Unknown;
        ncci.Handles.clear();
        ncci.Outstanding = 0;
      }
    }
    for (auto* pending : {&run_->PendingRequests, &run_->PendingIndications}) {
      for (auto& [key, waiting] : *pending) waiting.BeforeGap = true;
    }
  }

  void AddMessage(uint32_t entry, const Record& record, const MessageRecord& message,
                  EntryFacts& facts) {
    model_.Messages += 1;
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
    lastHundredths_ = message.Hundredths;
    Run& run = model_.Runs[run_->Index];
    if (!run.FirstTime) {
      run.FirstTime = message.Hundredths;
      run.FirstTimeText = message.Time;
    }
    run.LastTime = message.Hundredths;
    run.LastTimeText = message.Time;

    MessageProblem(entry, record, message, facts);
    Count(facts.Name, record.Line);
    App(message.ApplId).Messages += 1;
    for (const Parameter& p : message.Params) {
      if (p.HasMembers || p.Note.Kind != MarkerKind::None || !Explained(p.Name)) continue;
      if (const auto value = ParseHex(p.Value)) Explain(p.Name, *value, p.Line);
    }
    facts.Connection = Group(entry, record, message, facts);
    Pair(entry, record, message, facts);
    if (!message.Name.starts_with("DATA_B3_")) {
      std::optional<uint32_t> b3;
      if (facts.Connection != 0) b3 = model_.Connections[facts.Connection - 1].B3;
      readouts_ = ReadOut(message, b3);
      for (const Readout& r : readouts_) CountDecoded(message.Params[r.Param], r.Text);
    }
  }

  void CountDecoded(const Parameter& p, const std::string& text) {
    auto known = decoded_.find(p.Name);
    if (known == decoded_.end())
      known = decoded_.emplace(std::string(p.Name), TextMap<std::size_t>()).first;
    auto decoded = model_.Decoded.find(p.Name);
    if (decoded == model_.Decoded.end())
      decoded = model_.Decoded.emplace(p.Name, DecodedValues()).first;
    DecodedValues& values = decoded->second;
    const auto found = known->second.find(text);
    if (found != known->second.end()) {
      values.Values[found->second].Count += 1;
    } else if (values.Values.size() < kMostDecoded) {
      known->second.emplace(text, values.Values.size());
      values.Values.push_back({std::string(p.Value), text, 1, p.Line});
    } else {
      values.LeftOut += 1;
    }
  }

  // The problem of the message's own content, if it has one (at most one).
  void MessageProblem(uint32_t entry, const Record& record, const MessageRecord& message,
                      EntryFacts& facts) {
    const uint32_t line = record.Line;
    if (message.Unknown()) {
      AddProblem(entry, line, Severity::Warning, ProblemKind::Unknown, std::string(message.Name),
                 &facts);
      return;
    }
    for (const Parameter& p : message.Params) {
      if (p.Note.Kind == MarkerKind::None) continue;
      const std::size_t open = p.Value.find('[');
      std::string text = std::string(message.Name) + " " + std::string(p.Name) + ": ";
      text += p.Value.substr(open == std::string_view::npos ? 0 : open);
      AddProblem(entry, line, Severity::Error,
                 p.Note.Kind == MarkerKind::Unreadable ? ProblemKind::Unreadable : ProblemKind::Cut,
                 std::move(text), &facts);
      return;
    }
    if (message.Name.ends_with("_CONF")) {
      const auto info = message.Number32("Info");
      if (info && *info != 0) {
        AddProblem(entry, line, InfoSeverity(*info), ProblemKind::Info,
                   WithMeaning(std::string(message.Name) + " Info " + Hex4(*info), InfoText(*info)),
                   &facts);
      }
    }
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
    Open state;
    if (message.Name == "CONNECT_IND" || message.Name == "CONNECT_REQ") {
      c.Way = message.Name == "CONNECT_IND" ? Direction::Incoming : Direction::Outgoing;
      if (const Parameter* p = message.Find("CallingPartyNumber")) c.Calling = PartyShown(p->Value);
      if (const Parameter* p = message.Find("CalledPartyNumber")) c.Called = PartyShown(p->Value);
      c.Cip = message.Number32("CIPValue");
      state.Call.Incoming = c.Way == Direction::Incoming;
      state.Call.Outgoing = c.Way == Direction::Outgoing;
    }
    model_.Connections.push_back(std::move(c));
    open_.push_back(std::move(state));
    const auto connection = static_cast<uint32_t>(model_.Connections.size());
    run_->Connections.push_back(connection);
    return connection;
  }

  uint32_t ControllerGroup(uint32_t entry, const Record& record, const MessageRecord& message,
                           const EntryFacts& facts, uint32_t controller) {
    auto [it, added] =
        run_->ControllerGroups.try_emplace(PlciKey(message.ApplId, controller, 0), 0);
    if (added) it->second = NewConnection(entry, record, message, facts, controller, 0, true);
    return it->second;
  }

  // Puts the message into its connection, following its PLCI and NCCI; returns
  // the connection + 1, or 0.
  uint32_t Group(uint32_t entry, const Record& record, const MessageRecord& message,
                 EntryFacts& facts) {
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
      CallFacts& call = open_[connection - 1].Call;
      call.Confirmed = true;
      call.ConfInfo = message.Number32("Info");
      if (plci != 0 && InfoSeverity(call.ConfInfo.value_or(0)) == Severity::Warning) {
        model_.Connections[connection - 1].Plci = plci;
        PlciTrack& track = run_->Plcis[PlciKey(message.ApplId, controller, plci)];
        track = PlciTrack{};
        track.Connection = connection;
        Enter(track, PlciState::Outgoing, facts.Name, record.Line);
      }
    } else if (plci == 0) {
      connection = ControllerGroup(entry, record, message, facts, controller);
    } else {
      connection = OnPlci(entry, record, message, facts, *address);
    }
    Add(connection, entry, record, message, *address, facts);
    return connection;
  }

  static void Enter(PlciTrack& track, PlciState state, uint32_t name, uint32_t line) {
    track.State = state;
    track.SinceName = name;
    track.SinceLine = line;
  }
  static void Enter(NcciTrack& track, NcciState state, uint32_t name, uint32_t line) {
    track.State = state;
    track.SinceName = name;
    track.SinceLine = line;
  }

  // " (since DISCONNECT_IND at line 99)"
  std::string Since(uint32_t name, uint32_t line) const {
    if (name == 0) return {};
    return " (since " + model_.Names[name] + " at " + files_.LineText(line) + ")";
  }

  void StateProblem(uint32_t entry, const Record& record, EntryFacts& facts, std::string text) {
    AddProblem(entry, record.Line, Severity::Error, ProblemKind::State,
               model_.Names[facts.Name] + " not allowed: " + std::move(text), &facts);
  }

  StateInput InputOf(const MessageRecord& message, const EntryFacts& facts) const {
    const NameInfo& info = names_[facts.Name];
    StateInput input{info.Command, info.Subcommand, std::nullopt};
    if (info.Subcommand == capi::kResp) input.Reject = message.Number32("Reject");
    return input;
  }

  uint32_t OnPlci(uint32_t entry, const Record& record, const MessageRecord& message,
                  EntryFacts& facts, uint32_t address) {
    const uint32_t controller = ControllerOf(address), plci = PlciOf(address);
    const uint64_t key = PlciKey(message.ApplId, controller, plci);
    const NameInfo& info = names_[facts.Name];
    const std::string plciText = "PLCI " + HexNumber(address & 0xFFFF);
    if (message.Name == "CONNECT_IND") {
      PlciTrack& track = run_->Plcis.insert_or_assign(key, PlciTrack{}).first->second;
      track.Connection = NewConnection(entry, record, message, facts, controller, plci, false);
      Enter(track, PlciState::Incoming, facts.Name, record.Line);
      track.RingKey = PairKey(message);
      track.Ringing = true;
      track.RingEntry = entry;
      track.RingLine = record.Line;
      track.RingTime = message.Hundredths;
      track.RingName = facts.Name;
      return track.Connection;
    }
    auto it = run_->Plcis.find(key);
    if (it == run_->Plcis.end()) {
      if (info.Catalogued && info.Subcommand != capi::kInd && KnownFromStart(message.ApplId)) {
        // Its application was never given this PLCI: no call of its own.
        if (info.Subcommand != capi::kConf) {
          StateProblem(entry, record, facts,
                       "ApplID " + std::to_string(message.ApplId) + " has no " + plciText);
        }
        return ControllerGroup(entry, record, message, facts, controller);
      }
      PlciTrack track;
      track.Connection = NewConnection(entry, record, message, facts, controller, plci, false);
      it = run_->Plcis.emplace(key, std::move(track)).first;
    }
    PlciTrack& track = it->second;
    if (!info.Catalogued) return track.Connection;
    if (track.State == PlciState::Gone) {
      // A message about a call that is over belongs to it, as a fault.
      if (info.Subcommand != capi::kConf) {
        StateProblem(entry, record, facts,
                     plciText + " " + std::string(PlciStateText(track.State)) +
                         Since(track.SinceName, track.SinceLine));
      }
      return track.Connection;
    }
    if (NcciOf(address) != 0) {
      OnNcci(entry, record, message, facts, track, address);
    } else {
      OnPlciState(entry, record, message, facts, track, address);
    }
    return track.Connection;
  }

  void OnPlciState(uint32_t entry, const Record& record, const MessageRecord& message,
                   EntryFacts& facts, PlciTrack& track, uint32_t address) {
    const NameInfo& info = names_[facts.Name];
    const std::string plciText = "PLCI " + HexNumber(address);
    const PlciState before = track.State;
    const Step<PlciState> step = PlciStep(before, InputOf(message, facts));
    if (!step.Allowed) {
      StateProblem(entry, record, facts,
                   plciText + " " + std::string(PlciStateText(before)) +
                       Since(track.SinceName, track.SinceLine));
    } else if (step.Next != before) {
      Enter(track, step.Next, facts.Name, record.Line);
    }
    const bool request = info.Subcommand == capi::kReq;
    if (request && info.Command == capi::kSelectBProtocol && step.Allowed) {
      for (const NcciTrack& ncci : track.Nccis) {
        if (ncci.State == NcciState::Gone) continue;
        StateProblem(
            entry, record, facts,
            "NCCI " + HexNumber(ncci.Ncci << 16 | address) + " of " + plciText + " still exists");
        break;
      }
    }
    // The answer-time rule is met by the first of ALERT_REQ and CONNECT_RESP.
    const bool answer = (request && info.Command == capi::kAlert) ||
                        (info.Subcommand == capi::kResp && info.Command == capi::kConnect);
    if (answer && track.Ringing) {
      track.Ringing = false;
      if (message.Hundredths > track.RingTime + kLateConnectAnswer) {
        AddLaterProblem(track.RingEntry, track.RingLine, track.RingName, track.Connection,
                        Severity::Warning, ProblemKind::Late,
                        "CONNECT_IND answered after " +
                            Seconds(message.Hundredths - track.RingTime) + ", by " +
                            std::string(message.Name) + " at " + files_.LineText(record.Line));
      }
    }
    if (info.Subcommand == capi::kInd && info.Command == capi::kDisconnect) {
      Disconnected(entry, record, message, facts, track, before);
    }
    if (info.Subcommand == capi::kResp && info.Command == capi::kDisconnect && step.Allowed) {
      track.Nccis.clear();  // the PLCI is free, and so are its NCCIs
    }
  }

  // DISCONNECT_IND on a PLCI that was in the state `before`.
  void Disconnected(uint32_t entry, const Record& record, const MessageRecord& message,
                    EntryFacts& facts, PlciTrack& track, PlciState before) {
    const uint32_t reason = message.Number32("Reason").value_or(0);
    if (before == PlciState::Incoming) {
      // A call that ended before the application took it needs no CONNECT_RESP.
      run_->PendingIndications.erase(track.RingKey);
      if (track.Ringing && message.Hundredths > track.RingTime + kLateConnectAnswer &&
          reason != kTakenByAnother) {
        AddLaterProblem(track.RingEntry, track.RingLine, track.RingName, track.Connection,
                        Severity::Warning, ProblemKind::Late,
                        "CONNECT_IND not answered in " +
                            Seconds(message.Hundredths - track.RingTime) +
                            ", until DISCONNECT_IND at " + files_.LineText(record.Line));
      }
      track.Ringing = false;
    }
    const Clearing judged = JudgeClearing(before, reason);
    if (judged == Clearing::Expected) return;
    AddProblem(entry, record.Line, judged == Clearing::Remote ? Severity::Warning : Severity::Error,
               ProblemKind::Disconnect,
               WithMeaning("DISCONNECT_IND Reason " + Hex4(reason), ReasonText(reason)), &facts);
  }

  void OnNcci(uint32_t entry, const Record& record, const MessageRecord& message, EntryFacts& facts,
              PlciTrack& track, uint32_t address) {
    const NameInfo& info = names_[facts.Name];
    const uint32_t ncciNumber = NcciOf(address);
    const std::string ncciText = "NCCI " + HexNumber(address);
    auto it = std::find_if(track.Nccis.begin(), track.Nccis.end(),
                           [&](const NcciTrack& n) { return n.Ncci == ncciNumber; });
    const bool creates =
        info.Command == capi::kConnectB3 &&
        (info.Subcommand == capi::kInd ||
         (info.Subcommand == capi::kConf &&
          InfoSeverity(message.Number32("Info").value_or(0)) == Severity::Warning));
    if (creates) {
      if (it == track.Nccis.end()) it = track.Nccis.insert(track.Nccis.end(), NcciTrack{});
      *it = NcciTrack{};
      it->Ncci = ncciNumber;
      Enter(*it, info.Subcommand == capi::kInd ? NcciState::Incoming : NcciState::Pending,
            facts.Name, record.Line);
      return;
    }
    const bool fromApplication = info.Subcommand == capi::kReq || info.Subcommand == capi::kResp;
    if (it == track.Nccis.end()) {
      if (track.State != PlciState::Unknown && fromApplication && !run_->Gap) {
        StateProblem(entry, record, facts, ncciText + " was never connected");
        return;
      }
      NcciTrack fresh;
      fresh.Ncci = ncciNumber;
      it = track.Nccis.insert(track.Nccis.end(), std::move(fresh));
    }
    NcciTrack& ncci = *it;
    const NcciState before = ncci.State;
    const Step<NcciState> step = NcciStep(before, InputOf(message, facts));
    if (!step.Allowed) {
      StateProblem(entry, record, facts,
                   ncciText + " " + std::string(NcciStateText(before)) +
                       Since(ncci.SinceName, ncci.SinceLine));
    } else if (step.Next != before) {
      Enter(ncci, step.Next, facts.Name, record.Line);
    }
    if (info.Command == capi::kDataB3 && info.Subcommand == capi::kReq) {
      DataSent(entry, record, message, facts, ncci, ncciText);
    } else if (info.Command == capi::kDataB3 && info.Subcommand == capi::kConf) {
      const uint32_t handle = message.Number32("DataHandle").value_or(0);
      const auto found = ncci.Handles.find(handle);
      if (found != ncci.Handles.end()) {
        ncci.Outstanding -= ncci.Outstanding > 0 ? 1 : 0;
        if (--found->second.first == 0) ncci.Handles.erase(found);
      }
    } else if (info.Command == capi::kDisconnectB3 && info.Subcommand == capi::kInd) {
      ncci.Handles.clear();
      ncci.Outstanding = 0;
      const uint32_t reason = message.Number32("Reason_B3").value_or(0);
      if (JudgeB3Clearing(before, track.State, reason) == Clearing::Fault) {
        AddProblem(entry, record.Line, Severity::Error, ProblemKind::Disconnect,
                   WithMeaning("DISCONNECT_B3_IND Reason_B3 " + Hex4(reason), ReasonText(reason)),
                   &facts);
        open_[track.Connection - 1].Call.ReasonB3 = reason;
      }
    }
  }

  // A DATA_B3_REQ against what its application registered and the blocks its
  // NCCI has outstanding.
  void DataSent(uint32_t entry, const Record& record, const MessageRecord& message,
                EntryFacts& facts, NcciTrack& ncci, const std::string& ncciText) {
    const auto data = [&](std::string text) {
      AddProblem(entry, record.Line, Severity::Error, ProblemKind::Data,
                 "DATA_B3_REQ " + std::move(text), &facts);
    };
    const Application& app = App(message.ApplId);
    const uint32_t handle = message.Number32("DataHandle").value_or(0);
    auto& [unconfirmed, lastLine] = ncci.Handles[handle];
    if (unconfirmed > 0) {
      data("sends DataHandle " + HexNumber(handle) + " again while the DATA_B3_REQ at " +
           files_.LineText(lastLine) + " with it is not confirmed");
    }
    unconfirmed += 1;
    lastLine = record.Line;
    ncci.Outstanding += 1;
    if (app.MaxBDataBlocks && ncci.Outstanding > *app.MaxBDataBlocks) {
      data("makes " + std::to_string(ncci.Outstanding) + " data blocks outstanding on " + ncciText +
           ", more than maxBDataBlocks " + std::to_string(*app.MaxBDataBlocks));
    }
    const auto length = message.Number32("DataLength");
    if (length && app.MaxBDataLen && *length > *app.MaxBDataLen) {
      data("DataLength " + std::to_string(*length) + " is more than maxBDataLen " +
           std::to_string(*app.MaxBDataLen));
    }
  }

  void Add(uint32_t connection, uint32_t entry, const Record& record, const MessageRecord& message,
           uint32_t address, const EntryFacts& facts) {
    Connection& c = model_.Connections[connection - 1];
    Open& state = open_[connection - 1];
    c.Messages += 1;
    c.LastEntry = entry;
    c.LastLine = record.LastLine;
    c.EndTime = message.Hundredths;
    if (facts.Clock != 0) c.EndClock = facts.Clock;
    const bool problem = (facts.Flags & (page::EntryFlag::Error | page::EntryFlag::Warning)) != 0;
    if ((facts.Flags & page::EntryFlag::Error) != 0) c.Errors += 1;
    if ((facts.Flags & page::EntryFlag::Warning) != 0) c.Warnings += 1;
    const uint32_t ncci = NcciOf(address);
    if (ncci != 0 && std::find(c.Nccis.begin(), c.Nccis.end(), ncci) == c.Nccis.end()) {
      c.Nccis.push_back(ncci);
    }
    CallFacts& call = state.Call;
    const std::string_view name = message.Name;
    if (name == "CONNECT_RESP") {
      call.Reject = message.Number32("Reject");
      call.Accepted = call.Reject == 0u;
    }
    // A logical connection on it tells that the call was connected.
    if (name == "CONNECT_ACTIVE_IND" || ncci != 0) call.Connected = true;
    if (name == "DISCONNECT_REQ" && !c.Reason) call.OwnClearing = true;
    if (name == "DISCONNECT_IND") c.Reason = message.Number32("Reason");
    if (name == "DISCONNECT_RESP") state.OpenText.clear();
    if (const auto chosen = BProtocolsOf(message)) c.B3 = chosen->B3;
    if (c.B3 && IsFax(*c.B3)) {
      if (const Parameter* ncpi = message.Find("NCPI");
          ncpi != nullptr && ncpi->Note.Kind == MarkerKind::None && ncpi->Value != "default") {
        if (const auto bytes = BytesOf(ncpi->Value)) {
          if (auto fax = ReadFaxNcpi(*bytes)) c.Fax = std::move(*fax);
        }
      }
    }
    const bool data = name.starts_with("DATA_B3_");
    if (data) {
      const uint32_t bytes =
          name == "DATA_B3_REQ" || name == "DATA_B3_IND" ? DataBytes(message) : 0;
      const bool sent = name == "DATA_B3_REQ";
      (sent ? c.BytesSent : c.BytesReceived) += bytes;
      if (sent) run_->DataConnection[message.ApplId] = connection;
      if (!state.InFold) {
        state.Fold = DataFold{entry, entry, 0, 0, 0, 0, 0};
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

  // The key that pairs a REQ with its CONF and an IND with its RESP: ApplID,
  // command and message number; DATA_B3 by DataHandle as well.
  uint64_t PairKey(const MessageRecord& message) {
    std::string_view stem;
    SubOf(message.Name, stem);
    const auto handle = stem == "DATA_B3" ? message.Number32("DataHandle") : std::nullopt;
    auto stemId = stems_.find(stem);
    if (stemId == stems_.end()) {
      stemId = stems_.emplace(std::string(stem), static_cast<uint32_t>(stems_.size())).first;
    }
    return (uint64_t{message.ApplId & 0xFFFF} << 48) | (uint64_t{stemId->second & 0xFF} << 40) |
           (uint64_t{message.Number & 0xFFFF} << 24) |
           (handle ? uint64_t{*handle & 0xFFFF} + 1 : 0);
  }

  void Pair(uint32_t entry, const Record& record, const MessageRecord& message, EntryFacts& facts) {
    std::string_view stem;
    const Sub sub = SubOf(message.Name, stem);
    if (sub == Sub::None) return;
    const bool data = stem == "DATA_B3";
    const uint64_t key = PairKey(message);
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

  // The outcome of a connection whose run has ended.
  void Settle(std::size_t index) {
    Connection& c = model_.Connections[index];
    Open& state = open_[index];
    if (state.Settled) return;
    state.Settled = true;
    CloseFold(static_cast<uint32_t>(index + 1));
    if (c.ControllerLevel) return;
    state.Call.Reason = c.Reason;
    state.Call.OpenText = state.OpenText;
    CallOutcome outcome = OutcomeOf(state.Call);
    c.Result = outcome.Result;
    c.OutcomeText = std::move(outcome.Text);
  }

  // Problems of one kind, severity and shape in one group each; "with problems"
  // of each name counts its entries with any problem.
  void GroupProblems() {
    std::map<std::tuple<ProblemKind, Severity, std::string>, uint32_t> groups;
    uint32_t lastEntry = UINT32_MAX;
    for (Problem& p : model_.Problems) {
      if (p.Entry != lastEntry && p.Name != 0) names_[p.Name].Count.Problems += 1;
      lastEntry = p.Entry;
      auto [it, added] = groups.try_emplace({p.Kind, p.Level, ProblemShape(p.Text)},
                                            static_cast<uint32_t>(model_.ProblemGroups.size()));
      if (added) {
        ProblemGroup group;
        group.Kind = p.Kind;
        group.Level = p.Level;
        group.Text = p.Text;
        group.FirstEntry = p.Entry;
        group.FirstLine = p.Line;
        model_.ProblemGroups.push_back(std::move(group));
      }
      ProblemGroup& group = model_.ProblemGroups[it->second];
      group.Count += 1;
      group.LastLine = p.Line;
      p.Group = it->second;
    }
  }

  const ProtocolFiles& files_;
  std::size_t file_ = 0;  // the file being read
  // The clocks where the files read so far end: the time stamp of the last
  // message block, the time of day at which the last call began.
  std::optional<uint32_t> lastHundredths_;
  std::string lastAt_;
  std::string fileWhy_;  // why the file begun does not continue the one before
  ReportModel model_;
  TextMap<uint32_t> nameIds_;
  std::vector<NameInfo> names_;  // by name id
  TextMap<std::map<uint32_t, ExplainedValue>*> explained_;
  TextMap<TextMap<std::size_t>> decoded_;  // parameter -> text -> its place in Decoded
  TextMap<uint32_t> stems_;
  std::vector<Open> open_;                       // by connection
  std::unordered_map<uint64_t, RunState> runs_;  // the open run of each stream
  RunState* run_ = nullptr;                      // of the record being added
  uint32_t lastRecord_ = 0;                      // the entry of the last record
  std::vector<Readout> readouts_;                // of the record last added
  // The successful registrations of each ApplID: their entry and stream.
  std::unordered_map<uint32_t, std::vector<std::pair<uint32_t, uint64_t>>> registrations_;
  // Times of day: the end of the call record a thread wrote last, by process
  // and thread; the clock less the tick count of each process.
  std::unordered_map<uint64_t, uint32_t> callEnded_;
  std::unordered_map<uint32_t, int64_t> clockOffset_;
};

ReportBuilder::ReportBuilder(const ProtocolFiles& files) : impl_(std::make_unique<Impl>(files)) {}
ReportBuilder::~ReportBuilder() = default;

void ReportBuilder::BeginFile(const FileStart& start) {
  impl_->BeginFile(start);
}

EntryFacts ReportBuilder::AddRecord(const Record& record) {
  return impl_->AddRecord(record);
}

EntryFacts ReportBuilder::AddUnparsed(const UnparsedLine& line) {
  return impl_->AddUnparsed(line);
}

const std::vector<Readout>& ReportBuilder::Readouts() const {
  return impl_->Readouts();
}

ReportModel& ReportBuilder::Finish() {
  return impl_->Finish();
}

}  // namespace capi_report
