#include "tools/capi-report/protocol_json.h"

#include <cstdio>
#include <span>

#include "tools/capi-report/json_writer.h"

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
      char address[16];
      std::snprintf(address, sizeof address, "0x%x", static_cast<unsigned>(marker.Second));
      json.Key("kind").String("unreadable").Key("bytes").Number(marker.First);
      json.Key("address").String(address);
      break;
    }
  }
  json.EndObject();
}

// Writes params from `index` on while they are at `depth`; returns the index after them.
std::size_t WriteParams(std::span<const Parameter> params, std::size_t index, uint8_t depth,
                        JsonWriter& json) {
  json.BeginArray();
  while (index < params.size() && params[index].Depth == depth) {
    const Parameter& p = params[index++];
    json.BeginObject().Key("name").String(p.Name);
    if (p.HasMembers) {
      json.Key("members");
      index = WriteParams(params, index, depth + 1, json);
    } else {
      json.Key("value").String(p.Value);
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

void WriteMessage(const MessageRecord& message, JsonWriter& json) {
  json.Key("name").String(message.Name).Key("applid").Number(message.ApplId);
  json.Key("number").Number(message.Number).Key("length").Number(message.Length);
  json.Key("time").String(message.Time).Key("params");
  WriteParams(message.Params, 0, 1, json);
}

}  // namespace

void WriteProtocolJson(const Protocol& protocol, TextSink& out) {
  static constexpr JsonWriter::Layout kSections{"", ",\n", "", ": "};
  JsonWriter json(out);
  json.BeginObject(kSections).Key("records").BeginArray(JsonWriter::kLines);
  for (const Record& record : protocol.Records) {
    const CallRecord* call = record.Call();
    json.BeginObject().Key("type").String(call != nullptr ? "call" : "message");
    json.Key("line").Number(record.Line);
    if (call != nullptr) {
      WriteCall(*call, json);
    } else {
      WriteMessage(*record.Message(), json);
    }
    if (record.Incomplete) json.Key("incomplete").Bool(true);
    json.EndObject();
  }
  json.EndArray().Key("unparsed").BeginArray(JsonWriter::kLines);
  for (const UnparsedLine& line : protocol.Unparsed) {
    json.BeginObject().Key("line").Number(line.Line).Key("text").String(line.Text).EndObject();
  }
  json.EndArray().EndObject();
  out << '\n';
}

}  // namespace capi_report
