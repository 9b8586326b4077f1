#include "tools/capi-report/report_cli.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "tools/capi-report/html_report.h"
#include "tools/capi-report/protocol_json.h"
#include "tools/capi-report/protocol_parser.h"
#include "tools/capi-report/report_model.h"
#include "tools/capi-report/terminal.h"
#include "tools/capi-report/text_sink.h"

namespace capi_report {
namespace {

constexpr const char* kUsage =
    "usage: capi-report FILE [--json] [-o OUT]\n"
    "  Turns a CAPI protocol file (c:\\capi2032.prt) into FILE.html, a report with\n"
    "  everything inline. --json writes the parsed records to standard output\n"
    "  instead; -o OUT names the output file.\n";

struct Options {
  std::string Input;
  std::optional<std::string> Output;
  bool Json = false;
};

// A line on the terminal that is overwritten as the work goes on.
class Progress {
 public:
  explicit Progress(std::FILE* err) : err_(err), shown_(IsTerminal(err)) {}
  ~Progress() { Clear(); }

  void Show(const char* what, std::size_t done, std::size_t total) {
    if (!shown_) return;
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    std::fprintf(err_, "\rcapi-report: %s %3u%%", what, percent);
    std::fflush(err_);
    dirty_ = true;
  }
  void Step(const char* what) {
    if (!shown_) return;
    std::fprintf(err_, "\rcapi-report: %-28s", what);
    std::fflush(err_);
    dirty_ = true;
  }
  void Clear() {
    if (!dirty_) return;
    std::fprintf(err_, "\r%-40s\r", "");
    std::fflush(err_);
    dirty_ = false;
  }

 private:
  std::FILE* err_;
  bool shown_;
  bool dirty_ = false;
};

std::optional<Options> ReadOptions(const std::vector<std::string>& args, std::FILE* err) {
  Options options;
  bool haveInput = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.Json = true;
    } else if (arg == "-o") {
      if (i + 1 == args.size()) {
        std::fprintf(err, "capi-report: -o needs a file name\n%s", kUsage);
        return std::nullopt;
      }
      options.Output = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(err, "capi-report: unknown option %s\n%s", arg.c_str(), kUsage);
      return std::nullopt;
    } else if (haveInput) {
      std::fprintf(err, "capi-report: one protocol file only\n%s", kUsage);
      return std::nullopt;
    } else {
      options.Input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) {
    std::fprintf(err, "capi-report: no protocol file given\n%s", kUsage);
    return std::nullopt;
  }
  return options;
}

std::optional<std::string> ReadFile(const std::string& path, std::FILE* err) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(err, "capi-report: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  std::string text;
  char chunk[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    std::fprintf(err, "capi-report: cannot read %s: %s\n", path.c_str(), std::strerror(error));
    return std::nullopt;
  }
  return text;
}

}  // namespace

int RunReport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, out);
    return 0;
  }
  const std::optional<Options> options = ReadOptions(args, err);
  if (!options) return 2;
  std::optional<std::string> text = ReadFile(options->Input, err);
  if (!text) return 2;

  Progress progress(err);
  const Protocol protocol = ParseProtocol(
      std::move(*text),
      [&](std::size_t done, std::size_t total) { progress.Show("reading", done, total); });
  if (protocol.Records.empty()) {
    progress.Clear();
    std::fprintf(err, "capi-report: %s: no CAPI protocol records in it\n", options->Input.c_str());
    return 2;
  }

  const std::string path =
      options->Output.value_or(options->Json ? std::string() : options->Input + ".html");
  std::FILE* file = path.empty() ? out : std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    progress.Clear();
    std::fprintf(err, "capi-report: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  bool written = false;
  {
    TextSink sink(file);
    if (options->Json) {
      WriteProtocolJson(protocol, sink);
    } else {
      progress.Step("writing the report");
      WriteHtmlReport(protocol, BuildReportModel(protocol), options->Input, sink);
    }
    written = sink.Flush();
  }
  if (file != out && std::fclose(file) != 0) written = false;
  progress.Clear();
  if (!written) {
    std::fprintf(err, "capi-report: cannot write %s\n", path.empty() ? "the output" : path.c_str());
    return 1;
  }
  if (!options->Json) {
    std::fprintf(out, "capi-report: %s: %u records, %u lines of no record\n", path.c_str(),
                 static_cast<unsigned>(protocol.Records.size()),
                 static_cast<unsigned>(protocol.Unparsed.size()));
  }
  return 0;
}

}  // namespace capi_report
