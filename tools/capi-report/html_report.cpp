#include "tools/capi-report/html_report.h"

#include <cstdio>
#include <span>
#include <string>
#include <unordered_map>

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
    out_ << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>CAPI report: ";
    Html(out_, source);
    out_ << "</title>\n<style>\n" << std::string_view(kReportCss) << "</style>\n</head>\n<body>\n";
    out_ << "<header><h1>CAPI protocol report</h1><p class=\"source\">";
    Html(out_, source);
    out_ << " &middot; " << protocol_.LineCount << " lines &middot; " << protocol_.Records.size()
         << " records</p>\n<nav><a href=\"#summary\">Summary</a> <a "
            "href=\"#connections\">Connections</a> <a href=\"#explanations\">Explanations</a> <a "
            "href=\"#protocol\">Full protocol</a></nav></header>\n";
    Summary();
    out_ << "<section id=\"connections\"><h2>Connections</h2>\n<p class=\"hint\">One diagram per "
            "application and PLCI, messages in the order of the file. A click on an arrow shows "
            "its block; a folded DATA_B3 row opens with a click.</p>\n"
            "<div id=\"connection-list\"></div></section>\n";
    Explanations();
    out_ << "<section id=\"protocol\"><h2>Full protocol</h2>\n<div class=\"filters\">"
            "<label>ApplID <select id=\"filter-applid\"><option value=\"\">all</option></select>"
            "</label> <label>Connection <select id=\"filter-connection\"><option "
            "value=\"\">all</option></select></label> <label>Name <select id=\"filter-name\">"
            "<option value=\"\">all</option></select></label> <label><input type=\"checkbox\" "
            "id=\"filter-problems\"> problems only</label> <span id=\"filter-count\"></span>"
            "</div>\n<div id=\"viewer\" tabindex=\"0\"><div id=\"viewer-space\"></div></div>"
            "</section>\n";
    out_ << "<script type=\"application/json\" id=\"report-data\">";
    Data();
    out_ << "</script>\n<script>\n"
         << std::string_view(kReportJs) << "</script>\n</body>\n</html>\n";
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

  void Summary() {
    out_ << "<section id=\"summary\"><h2>Summary</h2>\n<dl class=\"facts\">";
    out_ << "<dt>Time span</dt><dd>";
    if (model_.FirstTime) {
      Html(out_, model_.FirstTimeText);
      out_ << " &ndash; ";
      Html(out_, model_.LastTimeText);
      if (*model_.LastTime >= *model_.FirstTime) {
        out_ << " (" << std::string_view(Duration(*model_.LastTime - *model_.FirstTime)) << ')';
      }
      out_ << " <span class=\"hint\">(time since system start)</span>";
    } else {
      out_ << "no message blocks";
    }
    uint32_t calls = 0, messages = 0;
    for (const auto& [name, count] : model_.Calls) calls += count.Count;
    for (const auto& [name, count] : model_.Messages) messages += count.Count;
    out_ << "</dd><dt>Records</dt><dd>" << calls << " calls, " << messages << " messages, "
         << static_cast<uint32_t>(protocol_.Unparsed.size()) << " unparsed lines</dd>";
    out_ << "<dt>Routine results</dt><dd>0x1103 (queue full) " << model_.QueueFull
         << " &times;, 0x1104 (queue empty) " << model_.QueueEmpty << " &times;</dd></dl>\n";
    Applications();
    out_ << "<div class=\"counts\">";
    Counts("Calls", model_.Calls, "failed");
    Counts("Messages", model_.Messages, "with problems");
    out_ << "</div>\n";
    Problems();
    out_ << "</section>\n";
  }

  void Applications() {
    out_ << "<h3>Applications</h3>\n";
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

  void Counts(std::string_view title, const std::map<std::string_view, NameCount>& counts,
              std::string_view problems) {
    out_ << "<div><h3>" << title << "</h3>\n<table class=\"names\"><thead><tr><th>Name</th>"
         << "<th>Count</th><th>" << problems << "</th></tr></thead><tbody>\n";
    for (const auto& [name, count] : counts) {
      out_ << "<tr><td><a href=\"#protocol\" data-filter-name=\"";
      Html(out_, name);
      out_ << "\">";
      Html(out_, name);
      out_ << "</a></td><td>" << count.Count << "</td><td"
           << (count.Problems != 0 ? " class=\"bad\">" : ">") << count.Problems << "</td></tr>\n";
    }
    out_ << "</tbody></table></div>";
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
    out_ << "<h3>Problems</h3>\n";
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
    out_ << "<section id=\"explanations\"><h2>Explanations</h2>\n<p class=\"hint\">The values "
            "that occur, named from the CAPI 2.0 tables.</p>\n<div class=\"counts\">";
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
    out_ << "</div></section>\n";
  }

  uint32_t Name(std::string_view name) {
    auto [it, added] = names_.try_emplace(name, static_cast<uint32_t>(names_.size()));
    if (added) nameOrder_.push_back(name);
    return it->second;
  }

  void Data() {
    out_ << "{\"entries\":[";
    std::size_t r = 0, u = 0;
    const char* separator = "\n";
    while (r < protocol_.Records.size() || u < protocol_.Unparsed.size()) {
      out_ << separator;
      separator = ",\n";
      if (u == protocol_.Unparsed.size() ||
          (r < protocol_.Records.size() &&
           protocol_.Records[r].Line < protocol_.Unparsed[u].Line)) {
        Entry(r++);
      } else {
        out_ << "[2," << protocol_.Unparsed[u].Line << ",0,-1,";
        WriteJsonString(out_, protocol_.Unparsed[u++].Text, true);
        out_ << ']';
      }
    }
    out_ << "\n],\n\"connections\":[";
    separator = "\n";
    for (const Connection& c : model_.Connections) {
      out_ << separator;
      separator = ",\n";
      ConnectionData(c);
    }
    out_ << "\n],\n\"problems\":{";
    separator = "";
    const Problem* previous = nullptr;
    for (const Problem& p : model_.Problems) {
      if (previous != nullptr && previous->Record == p.Record) continue;  // the first one
      previous = &p;
      out_ << separator << '"' << entryOfRecord_[p.Record] << "\":";
      separator = ",";
      WriteJsonString(out_, p.Text, true);
    }
    out_ << "},\n\"explain\":{";
    separator = "";
    for (const auto& [parameter, values] : model_.Explained) {
      out_ << separator;
      separator = ",";
      WriteJsonString(out_, parameter, true);
      out_ << ":{";
      const char* inner = "";
      for (const auto& [value, explained] : values) {
        out_ << inner << '"' << value << "\":";
        inner = ",";
        WriteJsonString(out_, explained.Meaning, true);
      }
      out_ << '}';
    }
    out_ << "},\n\"names\":[";
    separator = "";
    for (std::string_view name : nameOrder_) {
      out_ << separator;
      separator = ",";
      WriteJsonString(out_, name, true);
    }
    out_ << "]}";
  }

  // [0, line, flags, connection, name, result, [[key, value], ...]]
  // [1, line, flags, connection, name, applid, number, length, time, params]
  // flags: 1 a problem, 2 incomplete.
  void Entry(std::size_t index) {
    const Record& record = protocol_.Records[index];
    const int32_t connection = model_.ConnectionOf[index];
    const CallRecord* call = record.Call();
    const MessageRecord* message = record.Message();
    const bool problem = !ProblemsOf(index).empty();
    const unsigned flags = (problem ? 1u : 0u) | (record.Incomplete ? 2u : 0u);
    out_ << '[' << (call != nullptr ? "0," : "1,") << record.Line << ',' << flags << ','
         << std::string_view(std::to_string(connection)) << ',';
    if (call != nullptr) {
      out_ << Name(call->Name) << ',';
      if (call->Result) {
        out_ << *call->Result;
      } else {
        out_ << "null";
      }
      out_ << ",[";
      const char* separator = "";
      for (const auto& [key, value] : call->Values) {
        out_ << separator << '[' << Name(key) << ',';
        separator = ",";
        WriteJsonString(out_, value, true);
        out_ << ']';
      }
      out_ << "]]";
      return;
    }
    out_ << Name(message->Name) << ',' << message->ApplId << ',' << message->Number << ','
         << message->Length << ',';
    WriteJsonString(out_, message->Time, true);
    out_ << ",[";
    bool inMembers = false;
    const char* separator = "";
    for (const Parameter& p : message->Params) {
      if (inMembers && p.Depth == 1) {
        out_ << "]]";
        inMembers = false;
      }
      out_ << separator << '[' << Name(p.Name) << ',';
      separator = ",";
      if (p.HasMembers) {
        out_ << '[';
        inMembers = true;
        separator = "";
        continue;
      }
      WriteJsonString(out_, p.Value, true);
      out_ << ']';
    }
    if (inMembers) out_ << "]]";
    out_ << "]]";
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

  // {"a": applid, "c": controller, "p": plci, "k": controller level, "n": [nccis],
  //  "r": reason or null, "f": failed, "m": [entries], "rows": [...]}; a row is an
  // index into "m", or [begin, end, bytes sent, bytes received, failures] for a fold.
  void ConnectionData(const Connection& c) {
    out_ << "{\"a\":" << c.ApplId << ",\"c\":" << c.Controller << ",\"p\":" << c.Plci
         << ",\"k\":" << (c.ControllerLevel ? "1" : "0") << ",\"n\":[";
    const char* separator = "";
    for (uint32_t ncci : c.Nccis) {
      out_ << separator << ncci;
      separator = ",";
    }
    out_ << "],\"r\":";
    if (c.Reason) {
      out_ << *c.Reason;
    } else {
      out_ << "null";
    }
    out_ << ",\"f\":" << (c.Failed ? "1" : "0") << ",\"m\":[";
    separator = "";
    for (uint32_t record : c.Messages) {
      out_ << separator << entryOfRecord_[record];
      separator = ",";
    }
    out_ << "],\"rows\":[";
    separator = "";
    for (const DiagramRow& row : c.Rows) {
      out_ << separator;
      separator = ",";
      if (row.Folded()) {
        out_ << '[' << row.Begin << ',' << row.End << ',' << row.BytesSent << ','
             << row.BytesReceived << ',' << row.Failures << ']';
      } else {
        out_ << row.Begin;
      }
    }
    out_ << "]}";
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
