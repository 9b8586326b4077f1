// Writes the protocol's text form as a JavaScript module (the file given), for the
// browser test's composed protocols: the header's and the parameter lines' layout and
// the context from protocol/text_form.h, every message's parameters from the decoder's
// catalogue.
#include <cstdio>
#include <string>
#include <string_view>

#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"
#include "protocol/text_form.h"
#include "testing/support/whole_file.h"

namespace {

namespace form = protocol::text_form;

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string Constant(std::string_view name, const std::string& value) {
  return "export const " + std::string(name) + " = " + value + ";\n";
}

bool IsStruct(decoder::ParamKind kind) {
  return kind == decoder::ParamKind::OpaqueStruct || kind == decoder::ParamKind::NestedStruct;
}

std::string Script() {
  std::string script =
      "// Written by text_form_script from protocol/text_form.h and the decoder.\n";
  script += Constant("NAME_WIDTH", std::to_string(form::kNameWidth));
  script += Constant("APPL_ID", Quoted(form::kApplId));
  script += Constant("APPL_ID_DIGITS", std::to_string(form::kApplIdDigits));
  script += Constant("NUMBER", Quoted(form::kNumber));
  script += Constant("NUMBER_DIGITS", std::to_string(form::kNumberDigits));
  script += Constant("LENGTH", Quoted(form::kLength));
  script += Constant("LENGTH_DIGITS", std::to_string(form::kLengthDigits));
  script += Constant("BEFORE_TIME", Quoted(form::kBeforeTime));
  script += Constant("TIME_SEPARATOR", Quoted(std::string_view(&form::kTimeSeparator, 1)));
  script += Constant("LINE_START", std::to_string(form::kLineStart));
  script += Constant("VALUE_MARK", Quoted(form::kValueMark));
  script += Constant("DEFAULT", Quoted(form::kDefault));
  script += Constant("CONTEXT_OPEN", Quoted(form::kContextOpen));
  script += Constant("CONTEXT_THREAD", Quoted(form::kContextThread));
  script += Constant("CONTEXT_TOOK", Quoted(form::kContextTook));
  script += Constant("CONTEXT_TOOK_END", Quoted(form::kContextTookEnd));
  script += Constant("CONTEXT_CLOSE", Quoted(form::kContextClose));
  // The top-level parameters of each message of a 32-bit process, in their order.
  script += "export const LAYOUTS = {\n";
  for (const decoder::MessageEntry& message : decoder::Messages()) {
    script += "  " + std::string(message.Name) + ": [";
    std::string_view comma;
    for (const decoder::Param param : decoder::LayoutOf(message, capi::Abi::k32)) {
      script += std::string(comma) + Quoted(decoder::ParameterOf(param).Label);
      comma = ", ";
    }
    script += "],\n";
  }
  script += "};\n";
  script += "export const STRUCTS = new Set([";
  std::string_view comma;
  for (const decoder::ParameterEntry& entry : decoder::ParameterTable) {
    if (!IsStruct(entry.Kind)) continue;
    script += std::string(comma) + Quoted(entry.Label);
    comma = ", ";
  }
  return script + "]);\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: text_form_script FILE\n", stderr);
    return 2;
  }
  return support::WriteWholeFile(argv[1], Script()) ? 0 : 1;
}
