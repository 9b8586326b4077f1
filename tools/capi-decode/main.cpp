// capi-decode: turns captured CAPI messages in hex into the message blocks that the
// tracing module writes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "capi/message.h"
#include "decoder/message_trace.h"
#include "platform/platform.h"
#include "protocol/protocol_writer.h"
#include "tools/capi-decode/hex_reader.h"
#include "tools/common/console.h"
#include "tools/common/tool_command_line.h"
#include "tools/common/tool_main.h"

namespace capi_decode {

namespace {

constexpr const char* kUsage =
    "usage: capi-decode [--trace-data 0|1|2] [--abi 32|64] [--ticks N] [--crlf] [FILE...]";

constexpr const char* kHelp =
    "Decodes CAPI messages given in hex (FILEs, or standard input) into the message blocks\n"
    "that the trace module writes, on standard output.\n"
    "  --trace-data 0|1|2  as the module's TraceData: DATA_B3 left out, its data address,\n"
    "                      or its data bytes (default 1)\n"
    "  --abi 32|64         the width of the process the messages come from (default 32);\n"
    "                      64: DATA_B3_REQ and DATA_B3_IND carry Data64 after Flags\n"
    "  --ticks N           the time stamp, milliseconds since system start (default now)\n"
    "  --crlf              CR LF line ends, as in the protocol file\n"
    "  --version           the tool's version\n";

constexpr const char* kExitStatus =
    "Exit status 0 done, 1 a line could not be read (it is named and left out), 2 a bad\n"
    "command line or an input that is not a readable file.\n";

struct Options {
  int32_t TraceData = 1;
  bool HasTicks = false;
  uint32_t Ticks = 0;
  capi::Abi Abi = capi::Abi::k32;
  bool Crlf = false;
  std::vector<std::string> Files;
};

// A decimal number of at most `max`, the whole text.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return *end == '\0' && value <= max;
}

// Null on success, else what is wrong with the command line.
std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    unsigned long long value = 0;
    if (arg == "--crlf") {
      options.Crlf = true;
    } else if (arg == "--abi") {
      // The width of the process the messages come from.
      if (i + 1 == args.size()) return arg + " needs a value";
      const std::string& width = args[++i];
      if (width != "32" && width != "64") return "bad value for " + arg + ": " + width;
      options.Abi = width == "64" ? capi::Abi::k64 : capi::Abi::k32;
    } else if (arg == "--trace-data" || arg == "--ticks") {
      const bool ticks = arg == "--ticks";
      if (i + 1 == args.size()) return arg + " needs a value";
      if (!ParseNumber(args[++i].c_str(), ticks ? 0xFFFFFFFFull : 2, value)) {
        return "bad value for " + arg + ": " + args[i];
      }
      if (ticks) {
        options.HasTicks = true;
        options.Ticks = static_cast<uint32_t>(value);
      } else {
        options.TraceData = static_cast<int32_t>(value);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      options.Files.push_back(arg);
    }
  }
  return "";
}

void Say(const std::string& line) {
  tool::WriteText(stderr, "capi-decode: " + line + "\n");
}

class Decoder {
 public:
  Decoder(protocol::ProtocolWriter& writer, const Options& options)
      : writer_(writer), options_(options) {}

  // Decodes every message of one input; false when a line could not be read.
  bool Decode(std::istream& in, const std::string& name) {
    HexReader reader;
    std::vector<HexMessage> messages;
    std::vector<HexError> errors;
    std::string text;
    while (std::getline(in, text)) {
      reader.Add(text, messages, errors);
      Write(name, messages, errors);
    }
    reader.Finish(messages, errors);
    Write(name, messages, errors);
    return good_;
  }

 private:
  void Write(const std::string& name, std::vector<HexMessage>& messages,
             std::vector<HexError>& errors) {
    for (const HexError& error : errors) {
      Say(name + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) + ": " +
          error.Reason);
      if (good_) tool::WriteText(stderr, kHexForms);
      good_ = false;
    }
    for (const HexMessage& message : messages) {
      const uint32_t length = capi::LengthOf(message.Bytes.data());
      const uint32_t given = static_cast<uint32_t>(message.Bytes.size());
      // The bytes after "|", never the address in the message.
      const decoder::GivenData data{message.Data.data(), message.HasData ? message.Data.size() : 0};
      decoder::TraceMessage(writer_, message.Bytes.data(), length < given ? length : given,
                            options_.HasTicks ? options_.Ticks : platform::TickCount(),
                            options_.TraceData, decoder::FromGiven(data), options_.Abi);
    }
    messages.clear();
    errors.clear();
  }

  protocol::ProtocolWriter& writer_;
  const Options& options_;
  bool good_ = true;
};

// Why FILE cannot be read; empty when it opened.
std::string Open(const std::string& file, std::ifstream& in) {
  const std::filesystem::path path(std::u8string(file.begin(), file.end()));
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "a folder, not a file of messages";
  errno = 0;
  in.open(path, std::ios::binary);
  if (!in) return std::string("cannot read it: ") + std::strerror(errno != 0 ? errno : ENOENT);
  return {};
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  const std::string help = std::string(kUsage) + "\n" + kHelp + kHexForms + kExitStatus;
  if (const auto answer = tool::HelpOrVersion(args, "capi-decode", help)) {
    tool::WriteText(stdout, *answer);
    return 0;
  }
  Options options;
  const std::string error = ParseOptions(args, options);
  if (!error.empty()) {
    Say(error + " (" + kUsage + ")");
    return 2;
  }

  // Blocks gather in the writer's buffer and go to standard output in whole records.
  const auto writer =
      std::make_unique<protocol::ProtocolWriter>(platform::StandardOutput(), options.Crlf);
  Decoder decoder(*writer, options);
  bool good = true;
  bool readable = true;
  if (options.Files.empty()) good = decoder.Decode(std::cin, "<stdin>");
  for (const std::string& file : options.Files) {
    std::ifstream in;
    if (const std::string why = Open(file, in); !why.empty()) {
      Say(file + ": " + why);
      readable = false;
      continue;
    }
    good = decoder.Decode(in, file) && good;
    if (in.bad()) {
      Say(file + ": cannot read it to its end");
      readable = false;
    }
  }
  writer->CloseProtocol();
  return !readable ? 2 : good ? 0 : 1;
}

}  // namespace capi_decode

int ToolMain(const std::vector<std::string>& arguments) {
  return capi_decode::Run(arguments);
}
