// Helpers shared by the report tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/capi-report/protocol_json.h"
#include "tools/capi-report/protocol_parser.h"

namespace capi_report::test {

// The text as the protocol file stores it: every LF as CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::string Json(const Protocol& protocol) {
  std::string text;
  {
    TextSink sink(&text);
    WriteProtocolJson(protocol, sink);
  }
  return text;
}

// Parses the text as written (LF) and as stored (CR LF); both must read alike.
inline Protocol Parse(std::string_view text) {
  Protocol lf = ParseProtocol(std::string(text));
  EXPECT_EQ(Json(lf), Json(ParseProtocol(Crlf(text)))) << "CR LF reads otherwise than LF";
  return lf;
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
