#include "tools/capi-report/json/protocol_json.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "tools/capi-report/json/json_writer.h"
#include "tools/capi-report/json/scratch_file.h"
#include "tools/capi-report/model/report_model.h"
#include "tools/capi-report/number_text.h"

namespace capi_report {
namespace {

void WriteMarker(const Marker& marker, JsonWriter& json) {
  if (marker.Kind == MarkerKind::None) return;
  json.Key("marker").BeginObject();
  switch (marker.Kind) {
    case MarkerKind::None:
      break;
    case MarkerKind::Missing:
      json.Key("kind").String("missing").Key("end").Number(marker.First);
      break;
    case MarkerKind::Cut:
      json.Key("kind").String("cut").Key("shown").Number(marker.First);
      json.Key("declared").Number(marker.Second);
      break;
    case MarkerKind::Unreadable: {
      char address[24] = "0x";
      const auto end = std::to_chars(address + 2, std::end(address), marker.Second, 16).ptr;
      json.Key("kind").String("unreadable").Key("bytes").Number(marker.First);
      json.Key("address").String(std::string_view(address, end));
      break;
    }
  }
  json.EndObject();
}

// Writes params from `index` on while they are at `depth`, each with what its bytes
// say where the model read them out; returns the index after them.
std::size_t WriteParams(std::span<const Parameter> params, std::size_t index, uint8_t depth,
                        std::span<const Readout> readouts, JsonWriter& json) {
  json.BeginArray();
  while (index < params.size() && params[index].Depth == depth) {
    const std::size_t at = index;
    const Parameter& p = params[index++];
    json.BeginObject().Key("name").String(p.Name);
    if (p.HasMembers) {
      json.Key("members");
      index = WriteParams(params, index, depth + 1, readouts, json);
    } else {
      json.Key("value").String(p.Value);
    }
    for (const Readout& r : readouts) {
      if (r.Param == at) json.Key("decoded").String(r.Text);
    }
    WriteMarker(p.Note, json);
    json.EndObject();
  }
  json.EndArray();
  return index;
}

void WriteCall(const CallRecord& call, JsonWriter& json) {
  json.Key("call").String(call.Name).Key("result");
  if (call.Result) {
    json.Number(*call.Result);
  } else {
    json.Null();
  }
  json.Key("values").BeginObject();
  for (const auto& [key, value] : call.Values) json.Key(key).String(value);
  json.EndObject();
}

void WriteMessage(const MessageRecord& message, std::span<const Readout> readouts,
                  JsonWriter& json) {
  json.Key("name").String(message.Name).Key("applid").Number(message.ApplId);
  json.Key("number").Number(message.Number).Key("length").Number(message.Length);
  json.Key("time").String(message.Time).Key("params");
  WriteParams(message.Params, 0, 1, readouts, json);
}

void WriteContext(const WriterContext& context, JsonWriter& json) {
  json.Key("pid").Number(context.Process).Key("tid").Number(context.Thread);
  if (context.Timed()) json.Key("at").String(context.At).Key("took_us").Number(context.TookUs);
}

std::string PlciText(const Connection& c) {
  return HexNumber(c.Plci << 8 | c.Controller);
}

constexpr uint32_t kDayMs = 24 * 60 * 60 * 1000;

// When the call began, as the page shows it: its time of day where the writers'
// context tells it ("07:08:09.123"), else its tick count ("01:19:04:24").
std::string StartText(const Connection& c) {
  if (c.StartClock == 0) return TicksText(c.StartTime);
  char text[32];
  const uint32_t ms = c.StartClock - 1;
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// How long it lasted in seconds: to the millisecond where the context times it.
std::string DurationSeconds(const Connection& c) {
  char text[32];
  if (c.StartClock != 0 && c.EndClock != 0) {
    const uint32_t ms = (c.EndClock - c.StartClock + kDayMs) % kDayMs;
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
  } else {
    const uint32_t hundredths = c.EndTime - c.StartTime;
    std::snprintf(text, sizeof text, "%u.%02u", hundredths / 100, hundredths % 100);
  }
  return text;
}

void WriteFax(const FaxFacts& fax, JsonWriter& json) {
  json.Key("fax").BeginObject();
  json.Key("rate").Number(fax.Rate).Key("pages").Number(fax.Pages);
  json.Key("remote_id").String(fax.RemoteId);
  json.Key("resolution").String(fax.HighResolution ? "high" : "standard");
  json.Key("format");
  if (const std::string_view format = FaxFormatName(fax.Format); !format.empty()) {
    json.String(format);
  } else {
    json.Number(fax.Format);
  }
  json.EndObject();
}

constexpr JsonWriter::Layout kSections{"", ",\n", "", ": "};

}  // namespace

class JsonReport::Impl {
 public:
  Impl(const ProtocolFiles& files, TextSink& out) : files_(files), out_(out), builder_(files) {}

  ~Impl() {
    if (scratch_ != nullptr) std::fclose(scratch_);
  }

  void OnRecord(const Record& record) {
    builder_.AddRecord(record);
    if (!json_) {
      json_.emplace(out_);
      json_->BeginObject(kSections).Key("records").BeginArray(JsonWriter::kLines);
    }
    records_ += 1;
    JsonWriter& json = *json_;
    static constexpr std::string_view kTypes[] = {"call", "message", "lost"};
    json.BeginObject().Key("type").String(kTypes[static_cast<int>(record.Type)]);
    WritePlace(json, "file", "line", record.Line);
    if (const CallRecord* call = record.Call()) {
      WriteCall(*call, json);
    } else if (const MessageRecord* message = record.Message()) {
      WriteMessage(*message, builder_.Readouts(), json);
    } else {
      json.Key("lost").Number(record.LostRecords);
    }
    if (record.Context) WriteContext(*record.Context, json);
    if (record.Incomplete) json.Key("incomplete").Bool(true);
    json.EndObject();
  }

  // Unparsed lines come after all records: they wait in a scratch file, each as
  // its JSON object after its length.
  void OnUnparsed(const UnparsedLine& line) {
    builder_.AddUnparsed(line);
    std::string text(sizeof(uint32_t), '\0');
    {
      TextSink sink(&text);
      JsonWriter json(sink);
      json.BeginObject();
      WritePlace(json, "file", "line", line.Line);
      json.Key("text").String(line.Text);
      if (line.Length > line.Text.size()) json.Key("length").Number(line.Length);
      json.EndObject();
    }
    const auto length = static_cast<uint32_t>(text.size() - sizeof(uint32_t));
    std::memcpy(text.data(), &length, sizeof length);
    if (unparsedKept_.empty() && scratch_ == nullptr && !scratchTried_) {
      scratchTried_ = true;
      scratch_ = OpenScratchFile();
    }
    if (scratch_ != nullptr) {
      std::fwrite(text.data(), 1, text.size(), scratch_);
    } else {
      unparsedKept_ += text;  // no scratch file to be had: kept in memory
    }
  }

  void Finish() {
    const ReportModel& model = builder_.Finish();
    if (!json_) return;
    JsonWriter& json = *json_;
    json.EndArray().Key("unparsed").BeginArray(JsonWriter::kLines);
    if (scratch_ != nullptr) {
      std::fflush(scratch_);
      std::rewind(scratch_);
      uint32_t length = 0;
      std::string text;
      while (std::fread(&length, sizeof length, 1, scratch_) == 1) {
        text.resize(length);
        if (std::fread(text.data(), 1, length, scratch_) != length) break;
        json.Raw(text);
      }
    } else {
      std::string_view kept = unparsedKept_;
      while (kept.size() >= sizeof(uint32_t)) {
        uint32_t length = 0;
        std::memcpy(&length, kept.data(), sizeof length);
        json.Raw(kept.substr(sizeof length, length));
        kept.remove_prefix(sizeof length + length);
      }
    }
    json.EndArray().Key("problems").BeginArray(JsonWriter::kLines);
    for (const Problem& p : model.Problems) {
      json.BeginObject();
      WritePlace(json, "file", "line", p.Line);
      json.Key("severity").String(SeverityName(p.Level)).Key("kind").String(KindName(p.Kind));
      json.Key("text").String(p.Text).EndObject();
    }
    json.EndArray().Key("connections").BeginArray(JsonWriter::kLines);
    for (const Connection& c : model.Connections) {
      if (c.ControllerLevel) continue;
      json.BeginObject().Key("applid").Number(c.ApplId).Key("plci");
      if (c.Plci != 0) {
        json.String(PlciText(c));
      } else {
        json.Null();
      }
      json.Key("direction");
      if (c.Way == Direction::Unknown) {
        json.Null();
      } else {
        json.String(DirectionName(c.Way));
      }
      json.Key("calling").String(c.Calling).Key("called").String(c.Called);
      json.Key("cip");
      if (c.Cip) {
        json.Number(*c.Cip);
      } else {
        json.Null();
      }
      json.Key("run").Number(c.Run + 1);
      if (const std::optional<uint32_t> process = model.Runs[c.Run].Process) {
        json.Key("pid").Number(*process);
      }
      json.Key("start").String(StartText(c)).Key("duration_s").Raw(DurationSeconds(c));
      WritePlace(json, "start_file", "start_line", c.FirstLine);
      WritePlace(json, "end_file", "end_line", c.LastLine);
      json.Key("outcome").String(c.OutcomeText).Key("reason");
      if (c.Reason) {
        json.String(HexNumber(*c.Reason));
      } else {
        json.Null();
      }
      if (c.Fax) WriteFax(*c.Fax, json);
      json.EndObject();
    }
    json.EndArray().EndObject();
    out_ << '\n';
  }

  uint32_t Records() const { return records_; }

  void BeginFile(const FileStart& start) { builder_.BeginFile(start); }

 private:
  // A line of the whole as its number, and with several files as its file's name
  // and its number there.
  void WritePlace(JsonWriter& json, std::string_view fileKey, std::string_view lineKey,
                  uint32_t line) const {
    if (!files_.Several()) {
      json.Key(lineKey).Number(line);
      return;
    }
    const ProtocolFiles::Place place = files_.PlaceOf(line);
    json.Key(fileKey).String(files_.Name(place.File)).Key(lineKey).Number(place.Line);
  }

  const ProtocolFiles& files_;
  TextSink& out_;
  ReportBuilder builder_;
  std::optional<JsonWriter> json_;  // begun with the first record
  uint32_t records_ = 0;
  std::FILE* scratch_ = nullptr;
  bool scratchTried_ = false;
  std::string unparsedKept_;
};

JsonReport::JsonReport(const ProtocolFiles& files, TextSink& out)
    : impl_(std::make_unique<Impl>(files, out)) {}
JsonReport::~JsonReport() = default;

void JsonReport::OnRecord(const Record& record) {
  impl_->OnRecord(record);
}
void JsonReport::OnUnparsed(const UnparsedLine& line) {
  impl_->OnUnparsed(line);
}
void JsonReport::OnFile(const FileStart& start) {
  impl_->BeginFile(start);
}
void JsonReport::Finish() {
  impl_->Finish();
}
uint32_t JsonReport::Records() const {
  return impl_->Records();
}

}  // namespace capi_report
