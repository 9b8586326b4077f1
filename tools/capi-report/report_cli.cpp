#include "tools/capi-report/report_cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <optional>

#include "tools/capi-report/json/protocol_json.h"
#include "tools/capi-report/number_text.h"
#include "tools/capi-report/output_file.h"
#include "tools/capi-report/page/html_report.h"
#include "tools/capi-report/reading/protocol_files.h"
#include "tools/capi-report/reading/protocol_parser.h"
#include "tools/capi-report/terminal.h"
#include "tools/capi-report/text_sink.h"
#include "tools/common/console.h"
#include "tools/common/named_files.h"
#include "tools/common/tool_command_line.h"
#include "tools/redact/protocol_redaction.h"

namespace capi_report {
namespace {

// Text for the user, through a console's own output where it goes to one, so that names
// outside its code page show as they are.
[[gnu::format(printf, 2, 3)]] void Say(std::FILE* to, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  tool::WriteText(to, text);
}

constexpr const char* kUsage =
    "usage: capi-report FILE... [--json] [-o OUT]\n"
    "       capi-report --redact FILE -o OUT\n"
    "  Turns a CAPI protocol file (c:\\capi2032.prt) into FILE.html, a report with\n"
    "  everything inline. Several files are read as one protocol, in the order\n"
    "  given, the rotated one first (c:\\capi2032.1.prt c:\\capi2032.prt), and the\n"
    "  report goes beside the last; each line is named by its file. --json writes\n"
    "  the parsed records, the problems and the connections to standard output\n"
    "  instead; -o OUT names the output file.\n"
    "  --redact writes the protocol to OUT with party numbers and subaddresses\n"
    "  replaced by stand-ins, keypad and DTMF digits, display texts, user-user data\n"
    "  and data blocks masked: a protocol to send on, with the same calls and\n"
    "  problems.\n"
    "  --version shows the tool's version.\n"
    "  Exit status: 0 done; 1 the output could not be written (a file that was\n"
    "  there is left as it was); 2 bad usage (a file given twice, -o naming one\n"
    "  of them), or a protocol cannot be read or none holds a record.\n";

struct Options {
  std::vector<std::string> Inputs;
  std::optional<std::string> Output;
  bool Json = false;
};

// The protocol files, open for reading, closed at the end.
class Inputs {
 public:
  Inputs() = default;
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  ~Inputs() {
    for (std::FILE* file : files_) std::fclose(file);
  }

  bool Open(const std::string& path) {
    std::FILE* file = tool::OpenFile(path, "rb");
    if (file != nullptr) files_.push_back(file);
    return file != nullptr;
  }
  const std::vector<std::FILE*>& Files() const { return files_; }

 private:
  std::vector<std::FILE*> files_;
};

// A line on the terminal that is overwritten as the work goes on.
class Progress {
 public:
  explicit Progress(std::FILE* err) : err_(err), shown_(IsTerminal(err)) {}
  ~Progress() { Clear(); }

  void Show(const char* what, uint64_t done, uint64_t total) {
    if (!shown_) return;
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    Say(err_, "\rcapi-report: %s %3u%%", what, percent);
    std::fflush(err_);
    dirty_ = true;
  }
  void Step(const char* what) {
    if (!shown_) return;
    Say(err_, "\rcapi-report: %-28s", what);
    std::fflush(err_);
    dirty_ = true;
  }
  void Clear() {
    if (!dirty_) return;
    Say(err_, "\r%-40s\r", "");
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.Json = true;
    } else if (arg == "-o") {
      if (i + 1 == args.size()) {
        Say(err, "capi-report: -o needs a file name\n%s", kUsage);
        return std::nullopt;
      }
      options.Output = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      Say(err, "capi-report: unknown option %s\n%s", arg.c_str(), kUsage);
      return std::nullopt;
    } else {
      options.Inputs.push_back(arg);
    }
  }
  if (options.Inputs.empty()) {
    Say(err, "capi-report: no protocol file given\n%s", kUsage);
    return std::nullopt;
  }
  return options;
}

uint64_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(tool::PathOf(path), error);
  return error ? 0 : static_cast<uint64_t>(size);
}

// capi-report --redact IN -o OUT, in any order.
int Redact(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string input, path;
  bool wellFormed = args.size() == 4;
  for (std::size_t i = 0; wellFormed && i < args.size(); i += 2) {
    std::string& named = args[i] == "--redact" ? input : path;
    wellFormed = (args[i] == "--redact" || args[i] == "-o") && named.empty();
    named = args[i + 1];
  }
  if (!wellFormed || input.empty() || path.empty()) {
    Say(err, "capi-report: --redact takes a protocol file and -o OUT\n%s", kUsage);
    return 2;
  }
  if (std::error_code ignored; std::filesystem::is_directory(tool::PathOf(input), ignored)) {
    Say(err, "capi-report: %s: a folder, not a protocol file\n", input.c_str());
    return 2;
  }
  if (SameFile(input, path)) {
    Say(err, "capi-report: %s is the protocol file itself; it is left as it is\n", path.c_str());
    return 2;
  }
  std::FILE* in = tool::OpenFile(input, "rb");
  if (in == nullptr) {
    Say(err, "capi-report: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return 2;
  }
  OutputFile file(path);
  std::string error;
  std::FILE* target = file.Open(error);
  if (target == nullptr) {
    std::fclose(in);
    Say(err, "capi-report: cannot write %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  redact::StandIns standIns;
  redact::ProtocolRedaction redaction(standIns);
  std::vector<char> chunk(1 << 20);
  std::string text;
  bool written = true;
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
    text.clear();
    redaction.Add(std::string_view(chunk.data(), got), text);
    written = written && std::fwrite(text.data(), 1, text.size(), target) == text.size();
  }
  text.clear();
  redaction.Finish(text);
  written = written && std::fwrite(text.data(), 1, text.size(), target) == text.size();
  const bool readFailed = std::ferror(in) != 0;
  std::fclose(in);
  if (readFailed) {
    file.Abandon();
    Say(err, "capi-report: cannot read %s: %s\n", input.c_str(), std::strerror(EIO));
    return 2;
  }
  if (!written || !file.Commit(error)) {
    file.Abandon();
    Say(err, "capi-report: cannot write %s%s%s\n", path.c_str(), error.empty() ? "" : ": ",
        error.c_str());
    return 1;
  }
  Say(out, "capi-report: %s: %s redacted\n", path.c_str(), input.c_str());
  return 0;
}

std::string Plural(uint64_t count, std::string_view one, std::string_view many) {
  return Grouped(count) + " " + std::string(count == 1 ? one : many);
}

// Why the protocol files given cannot be read as one, on `err`; false if so.
bool CheckInputs(const std::vector<std::string>& inputs, const std::string& path, std::FILE* err) {
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const std::string& input = inputs[k];
    if (!path.empty() && SameFile(input, path)) {
      Say(err, "capi-report: %s is the protocol file itself; it is left as it is\n", path.c_str());
      return false;
    }
    if (std::error_code ignored; std::filesystem::is_directory(tool::PathOf(input), ignored)) {
      Say(err, "capi-report: %s: a folder, not a protocol file\n", input.c_str());
      return false;
    }
    for (std::size_t before = 0; before < k; ++before) {
      if (SameFile(inputs[before], input)) {
        Say(err, "capi-report: %s is given twice\n", input.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int RunReport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (const auto answer = tool::HelpOrVersion(args, "capi-report", kUsage)) {
    tool::WriteText(out, *answer);
    return 0;
  }
  if (std::find(args.begin(), args.end(), "--redact") != args.end()) return Redact(args, out, err);
  const std::optional<Options> options = ReadOptions(args, err);
  if (!options) return 2;
  // The page goes beside the last file, the newest records.
  const std::string path =
      options->Output.value_or(options->Json ? std::string() : options->Inputs.back() + ".html");
  if (!CheckInputs(options->Inputs, path, err)) return 2;
  Inputs inputs;
  uint64_t size = 0;
  for (const std::string& input : options->Inputs) {
    if (!inputs.Open(input)) {
      Say(err, "capi-report: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
      return 2;
    }
    size += SizeOf(input);
  }
  ProtocolFiles files(options->Inputs);

  std::optional<OutputFile> file;
  std::FILE* target = out;
  if (!path.empty()) {
    std::string error;
    file.emplace(path);
    target = file->Open(error);
    if (target == nullptr) {
      Say(err, "capi-report: cannot write %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
  }

  Progress progress(err);
  uint32_t lines = 0;
  uint32_t records = 0;
  std::optional<std::size_t> unread;
  bool written = false;
  {
    TextSink sink(target);
    std::optional<HtmlReport> page;
    std::optional<JsonReport> json;
    RecordSink* sinkOfRecords = nullptr;
    if (options->Json) {
      sinkOfRecords = &json.emplace(files, sink);
    } else {
      sinkOfRecords = &page.emplace(files, sink);
    }
    ProtocolParser parser(*sinkOfRecords);
    constexpr uint64_t kProgressStep = 16 << 20;
    uint64_t nextProgress = kProgressStep;
    unread = ReadFiles(files, inputs.Files(), parser, *sinkOfRecords,
                       [&](const Line& line, uint64_t bytesRead) {
                         lines = line.Number;
                         if (page) page->OnLine(line);
                         if (bytesRead >= nextProgress) {
                           progress.Show("reading", bytesRead, size);
                           nextProgress = bytesRead + kProgressStep;
                         }
                       });
    if (!unread) {
      progress.Step("writing the rest");
      bool whole = true;
      if (page) {
        whole = page->Finish(lines);
        records = page->Records();
      } else {
        json->Finish();
        records = json->Records();
      }
      written = sink.Flush() && whole;
    }
  }
  progress.Clear();
  if (unread || records == 0) {
    if (file) file->Abandon();
    if (unread) {
      Say(err, "capi-report: cannot read %s: %s\n", files.Path(*unread).c_str(),
          std::strerror(EIO));
    } else {
      Say(err, "capi-report: %s: no CAPI protocol records in %s\n", files.Source().c_str(),
          files.Several() ? "them" : "it");
    }
    return 2;
  }
  std::string error;
  if (file && written && !file->Commit(error)) written = false;
  if (!written) {
    if (file) file->Abandon();
    Say(err, "capi-report: cannot write %s%s%s\n", path.empty() ? "the output" : path.c_str(),
        error.empty() ? "" : ": ", error.c_str());
    return 1;
  }
  if (!options->Json) {
    Say(out, "capi-report: %s: %s, %s\n", path.c_str(),
        Plural(records, "record", "records").c_str(), Plural(lines, "line", "lines").c_str());
  }
  return 0;
}

}  // namespace capi_report
