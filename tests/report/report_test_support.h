// Helpers shared by the report tests: protocol text run through the reader and
// the parser, its records kept; the JSON and the model made of it (of one text, or
// of several read as the files of one protocol).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "testing/support/stored_text.h"
#include "tools/capi-report/json/protocol_json.h"
#include "tools/capi-report/model/report_model.h"
#include "tools/capi-report/reading/protocol_files.h"
#include "tools/capi-report/reading/protocol_parser.h"

namespace capi_report::test {

// The text as the protocol file stores it: every LF as CR LF.
inline std::string Crlf(std::string_view text) {
  return support::Stored(text);
}

// Hands every line of the text to `add`, read back from a file as the tool reads.
template <typename Add>
uint32_t ForEachLine(std::string_view text, Add add) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  LineReader reader(file);
  uint32_t lines = 0;
  for (Line line; reader.Next(line);) {
    lines = line.Number;
    add(line);
  }
  std::fclose(file);
  return lines;
}

// The texts as the protocol files of a rotation, the last "capi2032.prt", the one
// before it "capi2032.1.prt", and so on.
class TextFiles {
 public:
  explicit TextFiles(const std::vector<std::string_view>& texts) : Files(NamesOf(texts.size())) {
    for (std::string_view text : texts) {
      std::FILE* file = std::tmpfile();
      EXPECT_NE(file, nullptr);
      std::fwrite(text.data(), 1, text.size(), file);
      std::rewind(file);
      open_.push_back(file);
    }
  }
  ~TextFiles() {
    for (std::FILE* file : open_) std::fclose(file);
  }
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Reads them as the tool does, one after the other as one protocol, through a
  // parser to the sink; returns the lines read.
  uint32_t Read(RecordSink& sink) {
    ProtocolParser parser(sink);
    uint32_t lines = 0;
    EXPECT_EQ(ReadFiles(Files, open_, parser, sink,
                        [&](const Line& line, uint64_t) { lines = line.Number; }),
              std::nullopt);
    return lines;
  }

  ProtocolFiles Files;

 private:
  static std::vector<std::string> NamesOf(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t k = count; k-- > 0;) {
      names.push_back(k == 0 ? "capi2032.prt" : "capi2032." + std::to_string(k) + ".prt");
    }
    return names;
  }

  std::vector<std::FILE*> open_;
};

// What the parser handed on, with copies of its texts.
struct Parsed : RecordSink {
  std::vector<Record> Records;
  std::vector<UnparsedLine> Unparsed;
  uint32_t LineCount = 0;
  std::deque<std::string> Texts;

  std::string_view Keep(std::string_view text) { return Texts.emplace_back(text); }

  void OnRecord(const Record& record) override {
    Record copy = record;
    if (copy.Context) copy.Context->At = Keep(copy.Context->At);
    copy.CallPart.Name = Keep(copy.CallPart.Name);
    for (auto& [key, value] : copy.CallPart.Values) {
      key = Keep(key);
      value = Keep(value);
    }
    copy.MessagePart.Name = Keep(copy.MessagePart.Name);
    copy.MessagePart.Time = Keep(copy.MessagePart.Time);
    for (Parameter& p : copy.MessagePart.Params) {
      p.Name = Keep(p.Name);
      p.Value = Keep(p.Value);
    }
    Records.push_back(std::move(copy));
  }
  void OnUnparsed(const UnparsedLine& line) override {
    Unparsed.push_back(line);
    Unparsed.back().Text = Keep(line.Text);
  }
  void OnFile(const FileStart&) override {}
};

// The JSON of the texts, read as one protocol of as many files.
inline std::string JsonOfFiles(const std::vector<std::string_view>& texts) {
  std::string json;
  {
    TextFiles files(texts);
    TextSink sink(&json);
    JsonReport report(files.Files, sink);
    files.Read(report);
    report.Finish();
  }
  return json;
}
inline std::string Json(std::string_view text) {
  return JsonOfFiles({text});
}

// Parses the text; written with LF, also as stored (CR LF), which must read alike.
inline Parsed Parse(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) {
    EXPECT_EQ(Json(text), Json(Crlf(text))) << "CR LF reads otherwise than LF";
  }
  Parsed parsed;
  TextFiles files({text});
  parsed.LineCount = files.Read(parsed);
  return parsed;
}

// The model of the text, with the facts of each entry as they came.
struct Built {
  Parsed Protocol;
  ReportModel Model;
  std::vector<EntryFacts> Facts;
};

// The model of the texts, read as one protocol of as many files.
inline Built BuildFiles(const std::vector<std::string_view>& texts) {
  struct Sink : RecordSink {
    explicit Sink(const ProtocolFiles& files) : Builder(files) {}
    Built* Out = nullptr;
    ReportBuilder Builder;
    void OnRecord(const Record& record) override {
      Out->Protocol.OnRecord(record);
      Out->Facts.push_back(Builder.AddRecord(record));
    }
    void OnUnparsed(const UnparsedLine& line) override {
      Out->Protocol.OnUnparsed(line);
      Out->Facts.push_back(Builder.AddUnparsed(line));
    }
    void OnFile(const FileStart& start) override { Builder.BeginFile(start); }
  };
  for (std::string_view text : texts) {
    if (text.find('\r') == std::string_view::npos) {
      EXPECT_EQ(Json(text), Json(Crlf(text))) << "CR LF reads otherwise than LF";
    }
  }
  Built built;
  TextFiles files(texts);
  Sink sink(files.Files);
  sink.Out = &built;
  built.Protocol.LineCount = files.Read(sink);
  built.Model = sink.Builder.Finish();
  return built;
}
inline Built Build(std::string_view text) {
  return BuildFiles({text});
}

// "Name=value" per parameter, members of a struct in "Name{ ... }".
inline std::string Params(const MessageRecord& message) {
  std::string text;
  bool inMembers = false;
  for (const Parameter& p : message.Params) {
    if (inMembers && p.Depth == 1) {
      text += " }";
      inMembers = false;
    }
    if (!text.empty()) text += ' ';
    text += p.Name;
    if (p.HasMembers) {
      text += '{';
      inMembers = true;
    } else {
      text += '=';
      text += p.Value;
    }
  }
  if (inMembers) text += " }";
  return text;
}

}  // namespace capi_report::test
