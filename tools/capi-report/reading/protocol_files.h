// The protocol files that capi-report reads as one protocol, in the order given
// (c:\capi2032.1.prt, then c:\capi2032.prt). Their lines are numbered on from one
// file to the next: each line of the whole is a line of one file, and the report
// names it by that file and its line there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/capi-report/reading/line_reader.h"
#include "tools/capi-report/reading/protocol_parser.h"

namespace capi_report {

class ProtocolFiles {
 public:
  // The files as given. Each is named by its file name, or, where two have the
  // same file name, by its path as given.
  explicit ProtocolFiles(std::vector<std::string> paths);

  std::size_t Count() const { return files_.size(); }
  bool Several() const { return files_.size() > 1; }
  const std::string& Path(std::size_t file) const { return files_[file].Path; }
  const std::string& Name(std::size_t file) const { return files_[file].Name; }
  // The paths as given, ", " between them.
  std::string Source() const;

  // File `file` begins after the `linesBefore` lines of the files before it.
  void Begin(std::size_t file, uint32_t linesBefore);
  // The line of the whole at which a file begins (from 1).
  uint32_t FirstLine(std::size_t file) const { return files_[file].FirstLine; }

  struct Place {
    std::size_t File = 0;
    uint32_t Line = 0;  // in the file, from 1
  };
  // Where a line of the whole is, among the files begun.
  Place PlaceOf(uint32_t line) const;
  // "line 12", and with several files "line 12 of capi2032.prt".
  std::string LineText(uint32_t line) const;

 private:
  struct File {
    std::string Path;
    std::string Name;
    uint32_t FirstLine = 1;
  };
  std::vector<File> files_;
  std::size_t begun_ = 0;
};

// Reads the file's first block for its start, then goes back to its beginning;
// none when the file cannot be read again from there.
std::optional<FileStart> ReadFileStart(std::FILE* file);

// Reads the files, open at their beginning, one after the other as one protocol:
// every line, numbered on across them, goes to `each` (with the bytes read so far
// of all the files), then to the parser, which finishes every file apart (a record
// never goes on into the next file). Before a later file's records, the sink learns
// what its first records show (RecordSink::OnFile). Returns the file that could
// not be read, or none.
template <typename Each>
std::optional<std::size_t> ReadFiles(ProtocolFiles& files, const std::vector<std::FILE*>& inputs,
                                     ProtocolParser& parser, RecordSink& sink, Each each) {
  uint32_t lines = 0;
  uint64_t bytesBefore = 0;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    files.Begin(k, lines);
    if (k > 0) {
      const std::optional<FileStart> start = ReadFileStart(inputs[k]);
      if (!start) return k;
      sink.OnFile(*start);
    }
    LineReader reader(inputs[k], lines);
    for (Line line; reader.Next(line);) {
      lines = line.Number;
      each(line, bytesBefore + reader.BytesRead());
      parser.Add(line);
    }
    if (reader.Failed()) return k;
    parser.Finish();
    bytesBefore += reader.BytesRead();
  }
  return std::nullopt;
}

}  // namespace capi_report
