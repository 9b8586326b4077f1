// capi-decode: turns captured CAPI messages, one per line in hex, into the message
// blocks that the tracing module writes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "capi/message.h"
#include "decoder/message_trace.h"
#include "platform/platform.h"
#include "protocol/protocol_writer.h"
#include "tools/capi-decode/hex_line.h"

namespace capi_decode {

namespace {

constexpr const char* kUsage =
    "usage: capi-decode [--trace-data 0|1|2] [--abi 32|64] [--ticks N] [--crlf] [--help] "
    "[FILE...]";

struct Options {
  int32_t TraceData = 1;
  bool HasTicks = false;
  uint32_t Ticks = 0;
  capi::Abi Abi = capi::Abi::k32;
  bool Crlf = false;
  bool Help = false;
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
std::string ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    unsigned long long value = 0;
    if (arg == "--help") {
      options.Help = true;
    } else if (arg == "--crlf") {
      options.Crlf = true;
    } else if (arg == "--abi") {
      // The width of the process the messages come from.
      if (i + 1 == argc) return arg + " needs a value";
      const std::string width = argv[++i];
      if (width != "32" && width != "64") return "bad value for " + arg + ": " + width;
      options.Abi = width == "64" ? capi::Abi::k64 : capi::Abi::k32;
    } else if (arg == "--trace-data" || arg == "--ticks") {
      const bool ticks = arg == "--ticks";
      if (i + 1 == argc) return arg + " needs a value";
      if (!ParseNumber(argv[++i], ticks ? 0xFFFFFFFFull : 2, value)) {
        return "bad value for " + arg + ": " + argv[i];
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

// Decodes every line of one input; false when a line was bad.
bool DecodeStream(protocol::ProtocolWriter& writer, std::istream& in, const std::string& name,
                  const Options& options) {
  bool good = true;
  std::string text;
  for (unsigned number = 1; std::getline(in, text); ++number) {
    const HexLine line = ParseHexLine(text);
    if (line.Kind == HexLine::kBad) {
      std::fprintf(stderr, "capi-decode: %s:%u: %s\n", name.c_str(), number, line.Reason);
      good = false;
    }
    if (line.Kind != HexLine::kMessage) continue;
    const uint32_t length = capi::LengthOf(line.Message.data());
    const uint32_t given = static_cast<uint32_t>(line.Message.size());
    // The bytes after " | ", never the address in the message.
    const decoder::GivenData data{line.Data.data(), line.HasData ? line.Data.size() : 0};
    decoder::TraceMessage(writer, line.Message.data(), length < given ? length : given,
                          options.HasTicks ? options.Ticks : platform::TickCount(),
                          options.TraceData, decoder::FromGiven(data), options.Abi);
  }
  return good;
}

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  const std::string error = ParseOptions(argc, argv, options);
  if (!error.empty()) {
    std::fprintf(stderr, "capi-decode: %s (%s)\n", error.c_str(), kUsage);
    return 2;
  }
  if (options.Help) {
    std::printf("%s\n", kUsage);
    return 0;
  }

  // Blocks gather in the writer's buffer and go to standard output in whole records.
  const auto writer =
      std::make_unique<protocol::ProtocolWriter>(platform::StandardOutput(), options.Crlf);
  bool good = true;
  if (options.Files.empty()) {
    good = DecodeStream(*writer, std::cin, "<stdin>", options);
  }
  for (const std::string& file : options.Files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "capi-decode: %s: cannot open\n", file.c_str());
      good = false;
      continue;
    }
    good = DecodeStream(*writer, in, file, options) && good;
  }
  writer->CloseProtocol();
  return good ? 0 : 1;
}

}  // namespace capi_decode

int main(int argc, char** argv) {
  return capi_decode::Main(argc, argv);
}
