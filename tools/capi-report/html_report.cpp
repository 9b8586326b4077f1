#include "tools/capi-report/html_report.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unordered_map>

#include "tools/capi-report/call_forms.h"
#include "tools/capi-report/json_writer.h"
#include "tools/capi-report/page_layout.h"
#include "tools/capi-report/page_template.h"
#include "tools/capi-report/report_assets.h"

namespace capi_report {
namespace {

// Problems of one kind listed by name in the summary; the rest are counted.
constexpr std::size_t kListedProblems = 200;

// Text as HTML: the markup characters as entities, bytes that are not UTF-8 taken
// as Latin-1.
void Html(TextSink& out, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::string_view replacement;
    char latin1[2];
    if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>') {
      replacement = "&gt;";
    } else if (c == '&') {
      replacement = "&amp;";
    } else if (c == '"') {
      replacement = "&quot;";
    } else if (c >= 0x80) {
      if (const std::size_t n = Utf8Length(text, i); n != 0) {
        i += n - 1;
        continue;
      }
      latin1[0] = static_cast<char>(0xC0 | c >> 6);
      latin1[1] = static_cast<char>(0x80 | (c & 0x3F));
      replacement = std::string_view(latin1, 2);
    } else {
      continue;
    }
    out << text.substr(plain, i - plain) << replacement;
    plain = i + 1;
  }
  out << text.substr(plain);
}

// Info-like values as call records print them, others as message blocks do.
std::string ValueText(unsigned value, bool wide) {
  char text[32];
  if (wide) {
    std::snprintf(text, sizeof text, "0x%04X", value);
  } else {
    std::snprintf(text, sizeof text, "0x%x", value);
  }
  return text;
}

std::string Duration(uint32_t hundredths) {
  const unsigned h = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths / 100 % 60,
                 c = hundredths % 100;
  char text[64];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%u h %u min %u.%02u s", h, m, s, c);
  } else if (m > 0) {
    std::snprintf(text, sizeof text, "%u min %u.%02u s", m, s, c);
  } else {
    std::snprintf(text, sizeof text, "%u.%02u s", s, c);
  }
  return text;
}

class PageWriter {
 public:
  PageWriter(const Protocol& protocol, const ReportModel& model, TextSink& out)
      : protocol_(protocol), model_(model), out_(out) {
    NumberEntries();
  }

  void Write(std::string_view source) {
    FillTemplate(kReportHtml, out_, [&](std::string_view name) { Fill(name, source); });
  }

 private:
  // Entries are the records and the unparsed lines, in the order of the file.
  void NumberEntries() {
    entryOfRecord_.resize(protocol_.Records.size());
    entryOfUnparsed_.resize(protocol_.Unparsed.size());
    std::size_t r = 0, u = 0;
    uint32_t entry = 0;
    while (r < protocol_.Records.size() || u < protocol_.Unparsed.size()) {
      if (u == protocol_.Unparsed.size() ||
          (r < protocol_.Records.size() &&
           protocol_.Records[r].Line < protocol_.Unparsed[u].Line)) {
        entryOfRecord_[r++] = entry++;
      } else {
        entryOfUnparsed_[u++] = entry++;
      }
    }
  }

  void Link(uint32_t record, std::string_view text) {
    out_ << "<a href=\"#protocol\" data-entry=\"" << entryOfRecord_[record] << "\">";
    Html(out_, text);
    out_ << "</a>";
  }

  void LineLink(uint32_t record) {
    Link(record, "line " + std::to_string(protocol_.Records[record].Line));
  }

  void Fill(std::string_view name, std::string_view source) {
    if (name == "source") {
      Html(out_, source);
    } else if (name == "style") {
      out_ << std::string_view(kReportCss);
    } else if (name == "line-count") {
      out_ << protocol_.LineCount;
    } else if (name == "record-count") {
      out_ << static_cast<uint64_t>(protocol_.Records.size());
    } else if (name == "time-span") {
      TimeSpan();
    } else if (name == "call-total") {
      out_ << Total(model_.Calls);
    } else if (name == "message-total") {
      out_ << Total(model_.Messages);
    } else if (name == "unparsed-total") {
      out_ << static_cast<uint32_t>(protocol_.Unparsed.size());
    } else if (name == "queue-full") {
      out_ << model_.QueueFull;
    } else if (name == "queue-empty") {
      out_ << model_.QueueEmpty;
    } else if (name == "applications") {
      Applications();
    } else if (name == "call-counts") {
      Counts(model_.Calls);
    } else if (name == "message-counts") {
      Counts(model_.Messages);
    } else if (name == "problems") {
      Problems();
    } else if (name == "explanations") {
      Explanations();
    } else if (name == "data") {
      Data();
    } else if (name == "script") {
      Script();
    } else {
      std::abort();  // the skeleton asks for a part that no one writes
    }
  }

  static uint32_t Total(const std::map<std::string_view, NameCount>& counts) {
    uint32_t total = 0;
    for (const auto& [name, count] : counts) total += count.Count;
    return total;
  }

  void TimeSpan() {
    if (!model_.FirstTime) {
      out_ << "no message blocks";
      return;
    }
    Html(out_, model_.FirstTimeText);
    out_ << " &ndash; ";
    Html(out_, model_.LastTimeText);
    if (*model_.LastTime >= *model_.FirstTime) {
      out_ << " (" << std::string_view(Duration(*model_.LastTime - *model_.FirstTime)) << ')';
    }
    out_ << " <span class=\"hint\">(time since system start)</span>";
  }

  void Applications() {
    if (model_.Applications.empty()) {
      out_ << "<p>none</p>\n";
      return;
    }
    out_ << "<table class=\"apps\"><thead><tr><th>ApplID</th><th>Registered</th><th>Released</th>"
            "<th>Messages</th></tr></thead><tbody>\n";
    for (const Application& app : model_.Applications) {
      out_ << "<tr><td><a href=\"#protocol\" data-filter-applid=\"" << app.ApplId << "\">"
           << app.ApplId << "</a></td><td>";
      if (app.Registered) {
        LineLink(*app.Registered);
      } else {
        out_ << "&ndash;";
      }
      out_ << "</td><td>";
      if (app.Released) {
        LineLink(*app.Released);
      } else {
        out_ << "&ndash;";
      }
      out_ << "</td><td>" << app.Messages << "</td></tr>\n";
    }
    out_ << "</tbody></table>\n";
  }

  void Counts(const std::map<std::string_view, NameCount>& counts) {
    for (const auto& [name, count] : counts) {
      out_ << "<tr><td><a href=\"#protocol\" data-filter-name=\"";
      Html(out_, name);
      out_ << "\">";
      Html(out_, name);
      out_ << "</a></td><td>" << count.Count << "</td><td"
           << (count.Problems != 0 ? " class=\"bad\">" : ">") << count.Problems << "</td></tr>\n";
    }
  }

  void Problems() {
    static constexpr std::pair<ProblemKind, std::string_view> kKinds[] = {
        {ProblemKind::CallResult, "Call results other than 0"},
        {ProblemKind::ConfInfo, "Confirmations with an Info other than 0"},
        {ProblemKind::Disconnect, "Disconnections that were not a normal clearing"},
        {ProblemKind::UnknownMessage, "Messages the decoder does not know"},
        {ProblemKind::Marker, "Messages cut short or data unreadable"},
        {ProblemKind::Incomplete, "Records that end early"},
    };
    if (model_.Problems.empty() && protocol_.Unparsed.empty()) {
      out_ << "<p class=\"good\">none</p>\n";
      return;
    }
    for (const auto& [kind, title] : kKinds) {
      std::size_t total = 0;
      for (const Problem& p : model_.Problems) total += p.Kind == kind;
      if (total == 0) continue;
      out_ << "<details class=\"problems\" open><summary>" << title << ": " << total
           << "</summary><ul>\n";
      std::size_t listed = 0;
      for (const Problem& p : model_.Problems) {
        if (p.Kind != kind || listed++ == kListedProblems) continue;
        out_ << "<li>";
        LineLink(p.Record);
        out_ << " ";
        Html(out_, p.Text);
        out_ << "</li>\n";
      }
      if (total > kListedProblems) {
        out_ << "<li class=\"hint\">and " << static_cast<uint32_t>(total - kListedProblems)
             << " more: see the full protocol with &ldquo;problems only&rdquo;</li>\n";
      }
      out_ << "</ul></details>\n";
    }
    if (!protocol_.Unparsed.empty()) {
      out_ << "<details class=\"problems\"><summary>Lines that are no part of a record: "
           << static_cast<uint32_t>(protocol_.Unparsed.size()) << "</summary><ul>\n";
      for (std::size_t i = 0; i < protocol_.Unparsed.size() && i < kListedProblems; ++i) {
        out_ << "<li><a href=\"#protocol\" data-entry=\"" << entryOfUnparsed_[i] << "\">line "
             << protocol_.Unparsed[i].Line << "</a> <code>";
        Html(out_, protocol_.Unparsed[i].Text.substr(0, 120));
        out_ << "</code></li>\n";
      }
      out_ << "</ul></details>\n";
    }
  }

  void Explanations() {
    static constexpr std::pair<std::string_view, std::string_view> kTitles[] = {
        {"Result", "Call results"},   {"Info", "Info"},
        {"Reason", "Reason"},         {"Reason_B3", "Reason_B3"},
        {"CIPValue", "CIPValue"},     {"B1protocol", "B1protocol"},
        {"B2protocol", "B2protocol"}, {"B3protocol", "B3protocol"},
    };
    for (const auto& [parameter, title] : kTitles) {
      const auto found = model_.Explained.find(parameter);
      if (found == model_.Explained.end()) continue;
      const bool wide =
          parameter == "Result" || parameter.starts_with("Info") || parameter.starts_with("Reason");
      out_ << "<h3>" << title
           << "</h3>\n<table class=\"explain\"><thead><tr><th>Value</th>"
              "<th>Meaning</th><th>Count</th><th>First</th></tr></thead><tbody>\n";
      for (const auto& [value, explained] : found->second) {
        out_ << "<tr><td><code>" << std::string_view(ValueText(value, wide)) << "</code></td><td"
             << (explained.Meaning.empty() ? " class=\"hint\">not defined" : ">");
        Html(out_, explained.Meaning);
        out_ << "</td><td>" << explained.Count << "</td><td>";
        LineLink(explained.First);
        out_ << "</td></tr>\n";
      }
      out_ << "</tbody></table></div>\n";
    }
  }

  uint32_t Name(std::string_view name) {
    auto [it, added] = names_.try_emplace(name, static_cast<uint32_t>(names_.size()));
    if (added) nameOrder_.push_back(name);
    return it->second;
  }

  void Data() {
    static constexpr JsonWriter::Layout kSections{"", ",\n", "", ":"};
    JsonWriter json(out_, true);
    json.BeginObject(kSections).Key("entries").BeginArray(JsonWriter::kLines);
    std::size_t r = 0, u = 0;
    while (r < protocol_.Records.size() || u < protocol_.Unparsed.size()) {
      if (u == protocol_.Unparsed.size() ||
          (r < protocol_.Records.size() &&
           protocol_.Records[r].Line < protocol_.Unparsed[u].Line)) {
        Entry(json, r++);
      } else {
        UnparsedEntry(json, protocol_.Unparsed[u++]);
      }
    }
    json.EndArray().Key("connections").BeginArray(JsonWriter::kLines);
    for (const Connection& c : model_.Connections) ConnectionData(json, c);
    json.EndArray().Key("problems").BeginObject();
    const Problem* previous = nullptr;
    for (const Problem& p : model_.Problems) {
      if (previous != nullptr && previous->Record == p.Record) continue;  // the first one
      previous = &p;
      json.Key(entryOfRecord_[p.Record]).String(p.Text);
    }
    json.EndObject().Key("explain").BeginObject();
    for (const auto& [parameter, values] : model_.Explained) {
      json.Key(parameter).BeginObject();
      for (const auto& [value, explained] : values) json.Key(value).String(explained.Meaning);
      json.EndObject();
    }
    json.EndObject().Key("names").BeginArray();
    for (std::string_view name : nameOrder_) json.String(name);
    json.EndArray().EndObject();
  }

  // The call-record forms by name, ahead of the script that draws call records
  // by them.
  void Script() {
    out_ << std::string_view("const CallForms = ");
    JsonWriter json(out_, true);
    json.BeginObject();
    for (const CallForm& form : kCallForms) {
      json.Key(form.Name).BeginArray();
      for (const CallField& field : form.Fields) {
        json.BeginArray().String(field.Key).String(FormName(field.Form)).EndArray();
      }
      json.EndArray();
    }
    json.EndObject();
    out_ << std::string_view(";\n") << std::string_view(kReportJs);
  }

  void UnparsedEntry(JsonWriter& json, const UnparsedLine& line) {
    using Slot = page::UnparsedEntry;
    json.BeginArray();
    json.At(Slot::Kind).Number(page::EntryKind::Unparsed);
    json.At(Slot::Line).Number(line.Line);
    json.At(Slot::Flags).Number(0);
    json.At(Slot::Connection).Number(-1);
    json.At(Slot::Text).String(line.Text);
    json.EndArray();
  }

  void Entry(JsonWriter& json, std::size_t index) {
    const Record& record = protocol_.Records[index];
    const CallRecord* call = record.Call();
    const bool problem = !ProblemsOf(index).empty();
    const int flags = (problem ? page::EntryFlag::Problem : 0) |
                      (record.Incomplete ? page::EntryFlag::Incomplete : 0);
    json.BeginArray();
    json.At(page::Entry::Kind)
        .Number(call != nullptr ? page::EntryKind::Call : page::EntryKind::Message);
    json.At(page::Entry::Line).Number(record.Line);
    json.At(page::Entry::Flags).Number(flags);
    json.At(page::Entry::Connection).Number(model_.ConnectionOf[index]);
    if (call != nullptr) {
      CallEntry(json, *call);
    } else {
      MessageEntry(json, *record.Message());
    }
    json.EndArray();
  }

  void CallEntry(JsonWriter& json, const CallRecord& call) {
    using Slot = page::CallEntry;
    json.At(Slot::Name).Number(Name(call.Name));
    json.At(Slot::Result);
    if (call.Result) {
      json.Number(*call.Result);
    } else {
      json.Null();
    }
    json.At(Slot::Values).BeginArray();
    for (const auto& [key, value] : call.Values) {
      json.BeginArray();
      json.At(page::Pair::Name).Number(Name(key));
      json.At(page::Pair::Value).String(value);
      json.EndArray();
    }
    json.EndArray();
  }

  void MessageEntry(JsonWriter& json, const MessageRecord& message) {
    using Slot = page::MessageEntry;
    json.At(Slot::Name).Number(Name(message.Name));
    json.At(Slot::ApplId).Number(message.ApplId);
    json.At(Slot::Number).Number(message.Number);
    json.At(Slot::Length).Number(message.Length);
    json.At(Slot::Time).String(message.Time);
    json.At(Slot::Params).BeginArray();
    bool inMembers = false;
    for (const Parameter& p : message.Params) {
      if (inMembers && p.Depth == 1) {
        json.EndArray().EndArray();
        inMembers = false;
      }
      json.BeginArray().At(page::Pair::Name).Number(Name(p.Name)).At(page::Pair::Value);
      if (p.HasMembers) {
        json.BeginArray();
        inMembers = true;
        continue;
      }
      json.String(p.Value).EndArray();
    }
    if (inMembers) json.EndArray().EndArray();
    json.EndArray();
  }

  // The problems of one record; they are in record order.
  std::span<const Problem> ProblemsOf(std::size_t record) {
    while (nextProblem_ < model_.Problems.size() && model_.Problems[nextProblem_].Record < record) {
      ++nextProblem_;
    }
    std::size_t end = nextProblem_;
    while (end < model_.Problems.size() && model_.Problems[end].Record == record) ++end;
    return std::span<const Problem>(model_.Problems).subspan(nextProblem_, end - nextProblem_);
  }

  // A row of the diagram is an index into the connection's messages, or a fold.
  void ConnectionData(JsonWriter& json, const Connection& c) {
    using Key = page::Connection;
    json.BeginObject();
    json.Key(Key::ApplId).Number(c.ApplId);
    json.Key(Key::Controller).Number(c.Controller);
    json.Key(Key::Plci).Number(c.Plci);
    json.Key(Key::ControllerLevel).Number(c.ControllerLevel ? 1 : 0);
    json.Key(Key::Nccis).BeginArray();
    for (uint32_t ncci : c.Nccis) json.Number(ncci);
    json.EndArray().Key(Key::Reason);
    if (c.Reason) {
      json.Number(*c.Reason);
    } else {
      json.Null();
    }
    json.Key(Key::Failed).Number(c.Failed ? 1 : 0);
    json.Key(Key::Messages).BeginArray();
    for (uint32_t record : c.Messages) json.Number(entryOfRecord_[record]);
    json.EndArray().Key(Key::Rows).BeginArray();
    for (const DiagramRow& row : c.Rows) {
      if (!row.Folded()) {
        json.Number(row.Begin);
        continue;
      }
      json.BeginArray();
      json.At(page::Fold::Begin).Number(row.Begin);
      json.At(page::Fold::End).Number(row.End);
      json.At(page::Fold::BytesSent).Number(row.BytesSent);
      json.At(page::Fold::BytesReceived).Number(row.BytesReceived);
      json.At(page::Fold::Failures).Number(row.Failures);
      json.EndArray();
    }
    json.EndArray().EndObject();
  }

  const Protocol& protocol_;
  const ReportModel& model_;
  TextSink& out_;
  std::vector<uint32_t> entryOfRecord_;
  std::vector<uint32_t> entryOfUnparsed_;
  std::unordered_map<std::string_view, uint32_t> names_;
  std::vector<std::string_view> nameOrder_;
  std::size_t nextProblem_ = 0;
};

}  // namespace

void WriteHtmlReport(const Protocol& protocol, const ReportModel& model, std::string_view source,
                     TextSink& out) {
  PageWriter(protocol, model, out).Write(source);
}

}  // namespace capi_report
