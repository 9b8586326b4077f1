#include "tools/capi-report/protocol_json.h"

#include <cstdio>
#include <span>

namespace capi_report {
namespace {

void WriteMarker(const Marker& marker, TextSink& out) {
  switch (marker.Kind) {
    case MarkerKind::None:
      return;
    case MarkerKind::Missing:
      out << ",\"marker\":{\"kind\":\"missing\",\"end\":" << marker.First << '}';
      return;
    case MarkerKind::Cut:
      out << ",\"marker\":{\"kind\":\"cut\",\"shown\":" << marker.First
          << ",\"declared\":" << marker.Second << '}';
      return;
    case MarkerKind::Unreadable: {
      char address[16];
      std::snprintf(address, sizeof address, "0x%x", static_cast<unsigned>(marker.Second));
      out << ",\"marker\":{\"kind\":\"unreadable\",\"bytes\":" << marker.First << ",\"address\":\""
          << std::string_view(address) << "\"}";
      return;
    }
  }
}

// Writes params from `index` on while they are at `depth`; returns the index after them.
std::size_t WriteParams(std::span<const Parameter> params, std::size_t index, uint8_t depth,
                        TextSink& out) {
  out << '[';
  bool first = true;
  while (index < params.size() && params[index].Depth == depth) {
    const Parameter& p = params[index++];
    out << (first ? "{\"name\":" : ",{\"name\":");
    first = false;
    WriteJsonString(out, p.Name);
    if (p.HasMembers) {
      out << ",\"members\":";
      index = WriteParams(params, index, depth + 1, out);
    } else {
      out << ",\"value\":";
      WriteJsonString(out, p.Value);
    }
    WriteMarker(p.Note, out);
    out << '}';
  }
  out << ']';
  return index;
}

void WriteCall(const CallRecord& call, TextSink& out) {
  out << ",\"call\":";
  WriteJsonString(out, call.Name);
  out << ",\"result\":";
  if (call.Result) {
    out << *call.Result;
  } else {
    out << "null";
  }
  out << ",\"values\":{";
  bool first = true;
  for (const auto& [key, value] : call.Values) {
    if (!first) out << ',';
    first = false;
    WriteJsonString(out, key);
    out << ':';
    WriteJsonString(out, value);
  }
  out << '}';
}

void WriteMessage(const MessageRecord& message, TextSink& out) {
  out << ",\"name\":";
  WriteJsonString(out, message.Name);
  out << ",\"applid\":" << message.ApplId << ",\"number\":" << message.Number
      << ",\"length\":" << message.Length << ",\"time\":";
  WriteJsonString(out, message.Time);
  out << ",\"params\":";
  WriteParams(message.Params, 0, 1, out);
}

}  // namespace

void WriteProtocolJson(const Protocol& protocol, TextSink& out) {
  out << "{\"records\": [";
  const char* separator = "\n";
  for (const Record& record : protocol.Records) {
    const CallRecord* call = record.Call();
    out << separator << "{\"type\":" << (call != nullptr ? "\"call\"" : "\"message\"")
        << ",\"line\":" << record.Line;
    separator = ",\n";
    if (call != nullptr) {
      WriteCall(*call, out);
    } else {
      WriteMessage(*record.Message(), out);
    }
    if (record.Incomplete) out << ",\"incomplete\":true";
    out << '}';
  }
  out << "\n],\n\"unparsed\": [";
  separator = "\n";
  for (const UnparsedLine& line : protocol.Unparsed) {
    out << separator << "{\"line\":" << line.Line << ",\"text\":";
    separator = ",\n";
    WriteJsonString(out, line.Text);
    out << '}';
  }
  out << "\n]}\n";
}

}  // namespace capi_report
