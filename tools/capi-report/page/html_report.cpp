#include "tools/capi-report/page/html_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capi/call_records.h"
#include "tools/capi-report/json/json_writer.h"
#include "tools/capi-report/json/scratch_file.h"
#include "tools/capi-report/model/capi_values.h"
#include "tools/capi-report/model/report_model.h"
#include "tools/capi-report/page/base64.h"
#include "tools/capi-report/page/compress.h"
#include "tools/capi-report/page/page_layout.h"
#include "tools/capi-report/page/page_template.h"
#include "tools/capi-report/page/report_assets.h"
#include "tools/capi-report/page/search_grams.h"

namespace capi_report {
namespace {

// A chunk of the protocol's text is inflated as a whole when a line of it comes
// into view, or when a search looks into it: large enough to compress well (far
// more than deflate's window), small enough to inflate at once, and few enough
// lines that the search index lets a search pass over most chunks.
constexpr std::size_t kChunkBytes = 1 << 18;
// Search indexes of chunks per element: few elements to read, little to hold.
constexpr std::size_t kSearchIndexesPerElement = 256;
// Entries per block of the index.
constexpr std::size_t kBlockEntries = 1 << 16;
// Problems of one kind listed by name on the page; all are counted, and all
// are found with "problems only".
constexpr uint32_t kListedProblems = 1000;

// Text as HTML: the markup characters as entities, bytes that are not UTF-8 taken
// as Latin-1.
void Html(TextSink& out, std::string_view text) {
  std::string utf8;
  AppendUtf8(text, utf8);
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::string_view replacement;
    switch (utf8[i]) {
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '&':
        replacement = "&amp;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      default:
        continue;
    }
    out << std::string_view(utf8).substr(plain, i - plain) << replacement;
    plain = i + 1;
  }
  out << std::string_view(utf8).substr(plain);
}

// The meaning that the page shows beside a parameter line's value
// ("  Info                            = 0x2003"), or empty: the explained
// parameters' values as the summary's explanations have them.
std::string ShownMeaning(std::string_view line) {
  const std::size_t name = line.find_first_not_of(' ');
  if (name != 2 && name != 3) return {};
  const std::size_t nameEnd = line.find(' ', name);
  const std::string_view parameter = line.substr(name, nameEnd - name);
  if (!Explained(parameter)) return {};
  const std::size_t equals = line.find_first_not_of(' ', nameEnd);
  if (equals == std::string_view::npos || line.substr(equals, 2) != "= ") return {};
  const std::optional<uint32_t> value = ParseHex(line.substr(equals + 2));
  return value ? Explain(parameter, *value) : std::string();
}

// Columns of numbers, written as the little-endian byte planes of each.
class Columns {
 public:
  template <std::size_t N>
  explicit Columns(const std::array<uint32_t, N>& widths)
      : widths_(widths.begin(), widths.end()), values_(N) {}

  void Add(std::size_t column, uint32_t value) { values_[column].push_back(value); }
  std::size_t Size() const { return values_[0].size(); }

  std::string Bytes() const {
    std::size_t size = 0;
    for (uint32_t width : widths_) size += width * Size();
    std::string bytes(size, '\0');
    char* to = bytes.data();
    for (std::size_t c = 0; c < values_.size(); ++c) {
      for (uint32_t plane = 0; plane < widths_[c]; ++plane) {
        for (uint32_t value : values_[c]) *to++ = static_cast<char>(value >> (8 * plane));
      }
    }
    return bytes;
  }

  void Clear() {
    for (auto& column : values_) column.clear();
  }

 private:
  std::vector<uint32_t> widths_;
  std::vector<std::vector<uint32_t>> values_;
};

constexpr std::array<uint32_t, 7> kIndexWidths = [] {
  std::array<uint32_t, 7> widths{};
  widths[page::IndexColumn::Line] = page::IndexWidth::Line;
  widths[page::IndexColumn::Name] = page::IndexWidth::Name;
  widths[page::IndexColumn::ApplId] = page::IndexWidth::ApplId;
  widths[page::IndexColumn::Flags] = page::IndexWidth::Flags;
  widths[page::IndexColumn::Connection] = page::IndexWidth::Connection;
  widths[page::IndexColumn::Time] = page::IndexWidth::Time;
  widths[page::IndexColumn::Partner] = page::IndexWidth::Partner;
  return widths;
}();
static_assert(kIndexWidths.size() == page::IndexColumn::Size);

constexpr std::array<uint32_t, 2> kPatchWidths = [] {
  std::array<uint32_t, 2> widths{};
  widths[page::PatchColumn::Entry] = page::PatchWidth::Entry;
  widths[page::PatchColumn::Flags] = page::PatchWidth::Flags;
  return widths;
}();
static_assert(kPatchWidths.size() == page::PatchColumn::Size);

constexpr std::array<uint32_t, 5> kContextWidths = [] {
  std::array<uint32_t, 5> widths{};
  widths[page::ContextColumn::Process] = page::ContextWidth::Process;
  widths[page::ContextColumn::Thread] = page::ContextWidth::Thread;
  widths[page::ContextColumn::Run] = page::ContextWidth::Run;
  widths[page::ContextColumn::Clock] = page::ContextWidth::Clock;
  widths[page::ContextColumn::Took] = page::ContextWidth::Took;
  return widths;
}();
static_assert(kContextWidths.size() == page::ContextColumn::Size);

template <typename T>
void NumberOrNull(JsonWriter& json, const std::optional<T>& value) {
  if (value) {
    json.Number(*value);
  } else {
    json.Null();
  }
}

}  // namespace

class HtmlReport::Impl {
 public:
  // The summary and the script come before the blocks, so that the page draws
  // its first screen before the browser has read the text; the blocks wait in a
  // scratch file until the summary is written (without one, they come first).
  Impl(const ProtocolFiles& files, TextSink& out)
      : files_(files), source_(files.Source()), out_(out), builder_(files) {
    const std::string_view skeleton = ReportHtml();
    const std::size_t summary = skeleton.find("{{summary}}");
    const std::size_t blocks = skeleton.find("{{blocks}}");
    if (summary == std::string_view::npos || blocks == std::string_view::npos || blocks < summary) {
      std::abort();  // the skeleton lacks its data's places
    }
    middle_ = skeleton.substr(summary, blocks - summary);
    after_ = skeleton.substr(blocks + 10);
    FillTemplate(skeleton.substr(0, summary), out_, [&](std::string_view name) { Fill(name); });
    scratch_ = OpenScratchFile();
    if (scratch_ != nullptr) scratchSink_.emplace(scratch_);
    elements_ = scratchSink_ ? &*scratchSink_ : &out_;
  }

  ~Impl() {
    scratchSink_.reset();
    if (scratch_ != nullptr) std::fclose(scratch_);
  }

  void OnLine(const Line& line) {
    if (chunkLines_ == 0) chunkFirstLine_ = line.Number;
    const std::size_t start = chunk_.size();
    AppendUtf8(line.Text, chunk_);
    grams_.AddLine(std::string_view(chunk_).substr(start));
    chunk_ += '\n';
    chunkLines_ += 1;
    if (line.Text.starts_with("  ")) {
      if (const std::string meaning = ShownMeaning(line.Text); !meaning.empty())
        grams_.AddLine(meaning);
    }
    if (line.Length > line.Text.size()) cutLines_.emplace_back(line.Number, line.Length);
    if (chunk_.size() >= kChunkBytes) FlushChunk();
  }

  void OnFile(const FileStart& start) { builder_.BeginFile(start); }

  void OnRecord(const Record& record) {
    records_ += 1;
    if (record.Context) contextSeen_ = true;
    EntryFacts facts = builder_.AddRecord(record);
    if (const MessageRecord* message = record.Message(); message && TowardsCapi(message->Name)) {
      facts.Flags |= page::EntryFlag::ToCapi;
    }
    uint32_t took = 0;
    if (record.Context && record.Context->Timed()) {
      took = static_cast<uint32_t>(std::min<uint64_t>(record.Context->TookUs + 1, UINT32_MAX));
    }
    AddEntry(record.Line, facts, took);
    for (const Readout& r : builder_.Readouts()) {
      readouts_ += std::to_string(record.Message()->Params[r.Param].Line);
      readouts_ += '\t';
      AppendUtf8(r.Text, readouts_);
      readouts_ += '\n';
    }
  }

  void OnUnparsed(const UnparsedLine& line) { AddEntry(line.Line, builder_.AddUnparsed(line), 0); }

  bool Finish(uint32_t lines) {
    lines_ = lines;
    FlushChunk();
    FlushBlock();
    model_ = &builder_.Finish();
    Columns patches(kPatchWidths);
    for (const Patch& p : model_->Patches) {
      patches.Add(page::PatchColumn::Entry, p.Entry);
      patches.Add(page::PatchColumn::Flags, p.Flags);
    }
    Element("id=\"patches\"", patches.Bytes());
    FlushSearchIndexes();
    FillTemplate(middle_, out_, [&](std::string_view name) { Fill(name); });
    const bool blocksWritten = CopyScratch();
    FillTemplate(after_, out_, [&](std::string_view name) { Fill(name); });
    return blocksWritten;
  }

  uint32_t Records() const { return records_; }

 private:
  // `took`: what a call took in microseconds + 1, or 0.
  void AddEntry(uint32_t line, const EntryFacts& facts, uint32_t took) {
    if (index_.Size() == 0) blocks_.emplace_back(entries_, 0);
    index_.Add(page::IndexColumn::Line, line - lastLine_);
    index_.Add(page::IndexColumn::Name, facts.Name);
    index_.Add(page::IndexColumn::ApplId, facts.ApplId);
    index_.Add(page::IndexColumn::Flags, facts.Flags);
    index_.Add(page::IndexColumn::Connection, facts.Connection);
    index_.Add(page::IndexColumn::Time, facts.Time);
    index_.Add(page::IndexColumn::Partner, static_cast<uint32_t>(facts.Partner));
    context_.Add(page::ContextColumn::Process, facts.Process);
    context_.Add(page::ContextColumn::Thread, facts.Thread);
    context_.Add(page::ContextColumn::Run, facts.Run);
    context_.Add(page::ContextColumn::Clock, facts.Clock);
    context_.Add(page::ContextColumn::Took, took);
    if (facts.Clock != 0) {
      if (runClocks_.size() <= facts.Run) runClocks_.resize(facts.Run + 1);
      auto& [first, last] = runClocks_[facts.Run];
      if (first == 0) first = facts.Clock;
      last = facts.Clock;
    }
    lastLine_ = line;
    entries_ += 1;
    blocks_.back().second += 1;
    if (index_.Size() == kBlockEntries) FlushBlock();
  }

  void FlushChunk() {
    if (chunkLines_ == 0) return;
    chunks_.emplace_back(chunkFirstLine_, chunkLines_);
    Element("class=\"text\"", chunk_);
    searchIndexes_ += grams_.Bits();
    grams_.Clear();
    if (chunks_.size() % kSearchIndexesPerElement == 0) FlushSearchIndexes();
    chunk_.clear();
    chunkLines_ = 0;
  }

  // The blocks from the scratch file into the page; false when a write of them
  // failed.
  bool CopyScratch() {
    if (!scratchSink_) return true;
    if (!scratchSink_->Flush() || std::fflush(scratch_) != 0 ||
        std::fseek(scratch_, 0, SEEK_SET) != 0) {
      return false;
    }
    std::string piece(1 << 18, '\0');
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), scratch_)) > 0;) {
      out_ << std::string_view(piece).substr(0, n);
    }
    return std::ferror(scratch_) == 0;
  }

  void FlushSearchIndexes() {
    if (searchIndexes_.empty()) return;
    Element("class=\"grams\"", searchIndexes_);
    searchIndexes_.clear();
  }

  // The index of a block, its readouts, and its context columns once a record
  // had context.
  void FlushBlock() {
    if (index_.Size() == 0) return;
    Element("class=\"index\"", index_.Bytes());
    index_.Clear();
    Element("class=\"readouts\"", readouts_);
    readouts_.clear();
    if (contextSeen_) {
      if (!contextFrom_) contextFrom_ = static_cast<uint32_t>(blocks_.size() - 1);
      Element("class=\"context\"", context_.Bytes());
    }
    context_.Clear();
  }

  // An inert element that holds bytes, compressed, as base64.
  void Element(std::string_view attributes, std::string_view bytes) {
    compressed_.clear();
    Deflate(bytes, compressed_);
    encoded_.clear();
    AppendBase64(compressed_, encoded_);
    *elements_ << "<script type=\"application/octet-stream\" " << attributes << ">" << encoded_
               << "</script>\n";
  }

  void Fill(std::string_view name) {
    if (name == "source") {
      Html(out_, source_);
    } else if (name == "style") {
      out_ << std::string_view(ReportCss());
    } else if (name == "summary") {
      Summary();
    } else if (name == "script") {
      out_ << std::string_view(ReportJs());
    } else {
      std::abort();  // the skeleton asks for a part that no one writes
    }
  }

  void Summary() {
    using Key = page::Summary;
    const ReportModel& m = *model_;
    JsonWriter json(out_, true);
    static constexpr JsonWriter::Layout kSections{"", ",\n", "", ":"};
    json.BeginObject(kSections);
    json.Key(Key::Source).String(source_);
    json.Key(Key::Lines).Number(lines_);
    json.Key(Key::Entries).Number(m.Entries);
    json.Key(Key::Calls).Number(m.Calls);
    json.Key(Key::Messages).Number(m.Messages);
    json.Key(Key::Unparsed).Number(m.UnparsedLines);
    json.Key(Key::QueueFull).Number(m.QueueFull);
    json.Key(Key::QueueEmpty).Number(m.QueueEmpty);
    json.Key(Key::Names).BeginArray();
    for (const std::string& name : m.Names) json.String(name);
    json.EndArray();
    Runs(json);
    Applications(json);
    Connections(json);
    json.Key(Key::Texts).BeginArray(JsonWriter::kLines);
    for (const std::string& text : texts_) json.String(text);
    json.EndArray();
    Problems(json);
    Counts(json, Key::CallCounts, m.CallCounts);
    Counts(json, Key::MessageCounts, m.MessageCounts);
    Explained(json);
    Decoded(json);
    json.Key(Key::Chunks).BeginArray(JsonWriter::kLines);
    for (const auto& [first, count] : chunks_) {
      json.BeginArray().At(page::Chunk::FirstLine).Number(first);
      json.At(page::Chunk::Lines).Number(count).EndArray();
    }
    json.EndArray().Key(Key::Blocks).BeginArray(JsonWriter::kLines);
    for (const auto& [first, count] : blocks_) {
      json.BeginArray().At(page::Block::FirstEntry).Number(first);
      json.At(page::Block::Count).Number(count).EndArray();
    }
    json.EndArray().Key(Key::Patches).Number(static_cast<uint64_t>(m.Patches.size()));
    json.Key(Key::CutLines).BeginArray();
    for (const auto& [line, length] : cutLines_) {
      json.BeginArray().At(page::CutLine::Line).Number(line);
      json.At(page::CutLine::Length).Number(length).EndArray();
    }
    json.EndArray();
    if (contextFrom_) {
      json.Key(Key::ContextFrom).Number(*contextFrom_);
      Threads(json);
      Durations(json);
    }
    if (files_.Several()) Files(json);
    json.EndObject();
  }

  void Files(JsonWriter& json) {
    json.Key(page::Summary::Files).BeginArray();
    for (std::size_t k = 0; k < files_.Count(); ++k) {
      json.BeginArray().At(page::File::Name).String(files_.Name(k));
      json.At(page::File::FirstLine).Number(files_.FirstLine(k)).EndArray();
    }
    json.EndArray();
  }

  void Threads(JsonWriter& json) {
    json.Key(page::Summary::Threads).BeginArray(JsonWriter::kLines);
    for (const auto& [id, thread] : model_->Threads) {
      using Slot = page::ThreadRecords;
      json.BeginArray();
      json.At(Slot::Process).Number(id.first).At(Slot::Thread).Number(id.second);
      json.At(Slot::Records).Number(thread.Records).At(Slot::FirstLine).Number(thread.FirstLine);
      json.EndArray();
    }
    json.EndArray();
  }

  // In the order of the call-record forms.
  void Durations(JsonWriter& json) {
    json.Key(page::Summary::Durations).BeginArray(JsonWriter::kLines);
    for (const capi::CallRecordForm& form : capi::kCallRecords) {
      const auto found = model_->Durations.find(form.Name());
      if (found == model_->Durations.end()) continue;
      const CallDurations& durations = found->second;
      using Slot = page::Duration;
      json.BeginArray();
      json.At(Slot::Name).String(form.Name());
      json.At(Slot::Calls).Number(durations.Calls);
      json.At(Slot::TotalUs).Number(durations.TotalUs);
      json.At(Slot::Slowest).BeginArray();
      for (const SlowCall& call : durations.Slowest) {
        using CallSlot = page::SlowCall;
        json.BeginArray();
        json.At(CallSlot::Entry).Number(call.Entry).At(CallSlot::Line).Number(call.Line);
        json.At(CallSlot::TookUs).Number(call.TookUs).At(CallSlot::At).String(call.At);
        json.EndArray();
      }
      json.EndArray().EndArray();
    }
    json.EndArray();
  }

  void Runs(JsonWriter& json) {
    json.Key(page::Summary::Runs).BeginArray(JsonWriter::kLines);
    for (const Run& run : model_->Runs) {
      using Slot = page::Run;
      json.BeginArray();
      json.At(Slot::FirstEntry).Number(run.FirstEntry);
      json.At(Slot::FirstLine).Number(run.FirstLine);
      json.At(Slot::Why).String(run.Why);
      json.At(Slot::FirstTime);
      NumberOrNull(json, run.FirstTime);
      json.At(Slot::LastTime);
      NumberOrNull(json, run.LastTime);
      json.At(Slot::FirstTimeText).String(run.FirstTimeText);
      json.At(Slot::LastTimeText).String(run.LastTimeText);
      if (run.Process) {
        json.At(Slot::Process).Number(*run.Process);
        const std::size_t k = &run - model_->Runs.data();
        if (k < runClocks_.size() && runClocks_[k].first != 0) {
          json.At(Slot::FirstClock).Number(runClocks_[k].first);
          json.At(Slot::LastClock).Number(runClocks_[k].second);
        }
      }
      json.EndArray();
    }
    json.EndArray();
  }

  void Applications(JsonWriter& json) {
    json.Key(page::Summary::Applications).BeginArray(JsonWriter::kLines);
    for (const Application& app : model_->Applications) {
      using Slot = page::Application;
      json.BeginArray();
      json.At(Slot::Run).Number(app.Run);
      json.At(Slot::ApplId).Number(app.ApplId);
      json.At(Slot::Registered);
      NumberOrNull(json, app.Registered);
      json.At(Slot::Released);
      NumberOrNull(json, app.Released);
      json.At(Slot::MaxBDataBlocks);
      NumberOrNull(json, app.MaxBDataBlocks);
      json.At(Slot::Messages).Number(app.Messages);
      json.EndArray();
    }
    json.EndArray();
  }

  void Connections(JsonWriter& json) {
    json.Key(page::Summary::Connections).BeginArray(JsonWriter::kLines);
    uint32_t calls = 0;
    struct {
      uint32_t FirstEntry = 0, FirstLine = 0, StartTime = 0;
    } before;
    for (const Connection& c : model_->Connections) {
      using Slot = page::Connection;
      json.BeginArray();
      json.At(Slot::Run).Number(c.Run);
      json.At(Slot::ApplId).Number(c.ApplId);
      json.At(Slot::Controller).Number(c.Controller);
      json.At(Slot::Plci).Number(c.Plci);
      json.At(Slot::Direction).Number(TextPlace(DirectionName(c.Way)));
      json.At(Slot::Calling).String(c.Calling);
      json.At(Slot::Called).String(c.Called);
      json.At(Slot::Cip);
      NumberOrNull(json, c.Cip);
      // As differences, which are short (page_layout.txt).
      const auto difference = [](uint32_t value, uint32_t from) {
        return static_cast<int64_t>(value) - static_cast<int64_t>(from);
      };
      json.At(Slot::FirstEntry).Number(difference(c.FirstEntry, before.FirstEntry));
      json.At(Slot::LastEntry).Number(difference(c.LastEntry, c.FirstEntry));
      json.At(Slot::FirstLine).Number(difference(c.FirstLine, before.FirstLine));
      json.At(Slot::LastLine).Number(difference(c.LastLine, c.FirstLine));
      json.At(Slot::StartTime).Number(difference(c.StartTime, before.StartTime));
      json.At(Slot::EndTime).Number(difference(c.EndTime, c.StartTime));
      before = {c.FirstEntry, c.FirstLine, c.StartTime};
      json.At(Slot::Nccis).BeginArray();
      for (uint32_t ncci : c.Nccis) json.Number(ncci);
      json.EndArray();
      json.At(Slot::Outcome).Number(TextPlace(OutcomeName(c.Result)));
      json.At(Slot::OutcomeText).Number(TextPlace(c.OutcomeText));
      json.At(Slot::Reason);
      NumberOrNull(json, c.Reason);
      json.At(Slot::Messages).Number(c.Messages);
      json.At(Slot::Errors).Number(c.Errors);
      json.At(Slot::Warnings).Number(c.Warnings);
      json.At(Slot::BytesSent).Number(c.BytesSent);
      json.At(Slot::BytesReceived).Number(c.BytesReceived);
      json.At(Slot::MostUnconfirmed).Number(c.MostUnconfirmedData);
      json.At(Slot::MostUnanswered).Number(c.MostUnansweredData);
      json.At(Slot::MaxBDataBlocks);
      NumberOrNull(json, c.MaxBDataBlocks);
      json.At(Slot::Folds).BeginArray();
      for (const DataFold& fold : c.Folds) {
        using FoldSlot = page::Fold;
        json.BeginArray();
        json.At(FoldSlot::FirstEntry).Number(fold.FirstEntry);
        json.At(FoldSlot::LastEntry).Number(fold.LastEntry);
        json.At(FoldSlot::Messages).Number(fold.Messages);
        json.At(FoldSlot::BytesSent).Number(fold.BytesSent);
        json.At(FoldSlot::BytesReceived).Number(fold.BytesReceived);
        json.At(FoldSlot::Problems).Number(fold.Problems);
        json.At(FoldSlot::Refused).Number(fold.Refused);
        json.EndArray();
      }
      json.EndArray();
      json.At(Slot::Refused).Number(c.Refused);
      json.At(Slot::Fax).String(c.Fax ? FaxText(*c.Fax) : std::string());
      json.At(Slot::Call).Number(c.ControllerLevel ? 0 : ++calls);
      if (c.StartClock != 0) {
        json.At(Slot::StartClock).Number(c.StartClock).At(Slot::EndClock).Number(c.EndClock);
      }
      json.EndArray();
    }
    json.EndArray();
  }

  // The place of a text in the summary's texts, given one the first time.
  uint32_t TextPlace(std::string_view text) {
    const auto [it, added] = textPlaces_.try_emplace(std::string(text), texts_.size());
    if (added) texts_.emplace_back(text);
    return it->second;
  }

  // The groups of problems, at most kListedProblems of each kind (those of the
  // problems listed are among them: a group comes with its first problem), and
  // the problems, as many of each kind.
  void Problems(JsonWriter& json) {
    std::map<std::string_view, std::pair<uint32_t, uint32_t>> totals;  // errors, warnings
    std::map<ProblemKind, uint32_t> groupsOfKind;
    std::vector<int64_t> place(model_->ProblemGroups.size(), -1);  // in the groups written
    int64_t written = 0;
    json.Key(page::Summary::ProblemGroups).BeginArray(JsonWriter::kLines);
    for (std::size_t k = 0; k < model_->ProblemGroups.size(); ++k) {
      const ProblemGroup& g = model_->ProblemGroups[k];
      if (groupsOfKind[g.Kind]++ >= kListedProblems) continue;
      place[k] = written++;
      using Slot = page::ProblemGroup;
      json.BeginArray();
      json.At(Slot::Kind).String(KindName(g.Kind));
      json.At(Slot::Severity).String(SeverityName(g.Level));
      json.At(Slot::Text).String(g.Text);
      json.At(Slot::Count).Number(g.Count);
      json.At(Slot::FirstEntry).Number(g.FirstEntry);
      json.At(Slot::FirstLine).Number(g.FirstLine);
      json.At(Slot::LastLine).Number(g.LastLine);
      json.EndArray();
    }
    uint64_t leftOut = 0;
    json.EndArray().Key(page::Summary::Problems).BeginArray(JsonWriter::kLines);
    for (const Problem& p : model_->Problems) {
      auto& [errors, warnings] = totals[KindName(p.Kind)];
      const uint32_t listed = errors + warnings;
      (p.Level == Severity::Error ? errors : warnings) += 1;
      if (listed >= kListedProblems || place[p.Group] < 0) {
        leftOut += 1;
        continue;
      }
      using Slot = page::Problem;
      json.BeginArray();
      json.At(Slot::Entry).Number(p.Entry);
      json.At(Slot::Line).Number(p.Line);
      json.At(Slot::Severity).String(SeverityName(p.Level));
      json.At(Slot::Kind).String(KindName(p.Kind));
      json.At(Slot::Text).String(p.Text);
      json.At(Slot::Group).Number(place[p.Group]);
      json.EndArray();
    }
    json.EndArray().Key(page::Summary::ProblemTotals).BeginObject();
    for (const auto& [kind, counts] : totals) {
      json.Key(kind).BeginArray();
      json.At(page::Totals::Errors).Number(counts.first);
      json.At(page::Totals::Warnings).Number(counts.second);
      json.EndArray();
    }
    json.EndObject().Key(page::Summary::ProblemsLeftOut).Number(leftOut);
    json.Key(page::Summary::ProblemKinds).BeginArray();
    for (const ProblemKindText& kind : ProblemKinds()) {
      json.BeginArray().At(page::ProblemKind::Name).String(kind.Name);
      json.At(page::ProblemKind::Title).String(kind.Title).EndArray();
    }
    json.EndArray();
  }

  void Counts(JsonWriter& json, std::string_view key,
              const std::map<std::string, NameCount>& counts) {
    json.Key(key).BeginArray();
    for (const auto& [name, count] : counts) {
      using Slot = page::NameCount;
      json.BeginArray();
      json.At(Slot::Name).String(name);
      json.At(Slot::Count).Number(count.Count);
      json.At(Slot::Problems).Number(count.Problems);
      json.At(Slot::First).Number(count.First);
      json.EndArray();
    }
    json.EndArray();
  }

  void Decoded(JsonWriter& json) {
    json.Key(page::Summary::Decoded).BeginObject();
    for (const auto& [parameter, decoded] : model_->Decoded) {
      json.Key(parameter).BeginArray();
      json.At(page::DecodedValues::Values).BeginArray();
      for (const DecodedValue& value : decoded.Values) {
        using Slot = page::Decoded;
        json.BeginArray();
        json.At(Slot::Rendering).String(value.Rendering);
        json.At(Slot::Text).String(value.Text);
        json.At(Slot::Count).Number(value.Count);
        json.At(Slot::First).Number(value.First);
        json.EndArray();
      }
      json.EndArray().At(page::DecodedValues::LeftOut).Number(decoded.LeftOut).EndArray();
    }
    json.EndObject();
  }

  void Explained(JsonWriter& json) {
    json.Key(page::Summary::Explain).BeginObject();
    for (const auto& [parameter, values] : model_->Explained) {
      json.Key(parameter).BeginObject();
      for (const auto& [value, explained] : values) {
        using Slot = page::Explained;
        json.Key(value).BeginArray();
        json.At(Slot::Meaning).String(explained.Meaning);
        json.At(Slot::Count).Number(explained.Count);
        json.At(Slot::First).Number(explained.First);
        json.At(Slot::Failing).Bool(Failing(parameter, value));
        json.EndArray();
      }
      json.EndObject();
    }
    json.EndObject();
  }

  const ProtocolFiles& files_;
  std::string source_;
  TextSink& out_;
  std::string_view middle_, after_;  // the skeleton from the summary on, after the blocks
  std::FILE* scratch_ = nullptr;
  std::optional<TextSink> scratchSink_;
  TextSink* elements_ = nullptr;  // where the blocks go: the scratch file, or the page
  ReportBuilder builder_;
  const ReportModel* model_ = nullptr;
  uint32_t lines_ = 0;
  uint32_t records_ = 0;
  uint32_t entries_ = 0;
  uint32_t lastLine_ = 0;
  std::string chunk_;
  SearchGrams grams_;
  std::vector<std::string> texts_;
  std::map<std::string, uint32_t, std::less<>> textPlaces_;
  std::string searchIndexes_;  // of the chunks since the last element of them
  uint32_t chunkFirstLine_ = 0;
  uint32_t chunkLines_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> chunks_;  // first line, lines
  std::vector<std::pair<uint32_t, uint32_t>> blocks_;  // first entry, entries
  std::vector<std::pair<uint32_t, uint64_t>> cutLines_;
  std::vector<std::pair<uint32_t, uint32_t>> runClocks_;  // by run: first and last clock
  Columns index_{kIndexWidths};
  std::string readouts_;  // of the block's records: "LINE\tTEXT\n"
  Columns context_{kContextWidths};
  bool contextSeen_ = false;
  std::optional<uint32_t> contextFrom_;  // the first block with context columns
  std::string compressed_, encoded_;
};

HtmlReport::HtmlReport(const ProtocolFiles& files, TextSink& out)
    : impl_(std::make_unique<Impl>(files, out)) {}
HtmlReport::~HtmlReport() = default;

void HtmlReport::OnLine(const Line& line) {
  impl_->OnLine(line);
}
void HtmlReport::OnRecord(const Record& record) {
  impl_->OnRecord(record);
}
void HtmlReport::OnUnparsed(const UnparsedLine& line) {
  impl_->OnUnparsed(line);
}
void HtmlReport::OnFile(const FileStart& start) {
  impl_->OnFile(start);
}
bool HtmlReport::Finish(uint32_t lines) {
  return impl_->Finish(lines);
}
uint32_t HtmlReport::Records() const {
  return impl_->Records();
}

}  // namespace capi_report
