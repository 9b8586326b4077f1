#include "tools/capi-report/reading/protocol_files.h"

#include <algorithm>
#include <set>

namespace capi_report {
namespace {

// What the first records of a file show, up to its first message block (and,
// with the writers' context, its first call record with a time).
class StartSink : public RecordSink {
 public:
  void OnRecord(const Record& record) override {
    if (const MessageRecord* message = record.Message(); message && !start_.Hundredths) {
      start_.Hundredths = message->Hundredths;
      contextual_ = record.Context.has_value();
    }
    if (record.Call() && record.Context && record.Context->Timed() && start_.At.empty()) {
      start_.At = record.Context->At;
    }
  }
  void OnUnparsed(const UnparsedLine&) override {}
  void OnFile(const FileStart&) override {}

  bool Done() const { return start_.Hundredths && (!start_.At.empty() || !contextual_); }
  const FileStart& Start() const { return start_; }

 private:
  FileStart start_;
  bool contextual_ = false;
};

// How far into a file its start is looked for: a file whose message blocks
// come later has none that tells it.
constexpr uint64_t kStartBytes = 4 << 20;

// The file's own name, as given in UTF-8 (a narrow std::filesystem::path would take it for
// the ANSI code page on Windows).
std::string NameOf(const std::string& path) {
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ProtocolFiles::ProtocolFiles(std::vector<std::string> paths) {
  std::multiset<std::string> names;
  for (std::string& path : paths) {
    File file;
    file.Name = NameOf(path);
    file.Path = std::move(path);
    names.insert(file.Name);
    files_.push_back(std::move(file));
  }
  for (File& file : files_) {
    if (file.Name.empty() || names.count(file.Name) > 1) file.Name = file.Path;
  }
}

std::string ProtocolFiles::Source() const {
  std::string source;
  for (const File& file : files_) source += (source.empty() ? "" : ", ") + file.Path;
  return source;
}

void ProtocolFiles::Begin(std::size_t file, uint32_t linesBefore) {
  files_[file].FirstLine = linesBefore + 1;
  begun_ = std::max(begun_, file + 1);
}

ProtocolFiles::Place ProtocolFiles::PlaceOf(uint32_t line) const {
  std::size_t file = 0;
  while (file + 1 < begun_ && files_[file + 1].FirstLine <= line) ++file;
  return Place{file, line - files_[file].FirstLine + 1};
}

std::string ProtocolFiles::LineText(uint32_t line) const {
  if (!Several()) return "line " + std::to_string(line);
  const Place place = PlaceOf(line);
  return "line " + std::to_string(place.Line) + " of " + files_[place.File].Name;
}

std::optional<FileStart> ReadFileStart(std::FILE* file) {
  StartSink sink;
  {
    ProtocolParser parser(sink);
    LineReader reader(file);
    uint64_t read = 0;
    for (Line line; !sink.Done() && read <= kStartBytes && reader.Next(line);) {
      read += line.Length + 1;
      parser.Add(line);
    }
    parser.Finish();
  }
  if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
  std::clearerr(file);
  return sink.Start();
}

}  // namespace capi_report
