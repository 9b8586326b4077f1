// The protocol as JSON, written as it is read: {"records": [...], "unparsed":
// [...], "problems": [...], "connections": [...]}. Of several files, each line
// is named by its file ("file") and its line there.
#pragma once

#include <cstdio>
#include <memory>

#include "tools/capi-report/reading/protocol_files.h"
#include "tools/capi-report/reading/protocol_parser.h"
#include "tools/capi-report/text_sink.h"

namespace capi_report {

class JsonReport : public RecordSink {
 public:
  JsonReport(const ProtocolFiles& files, TextSink& out);
  ~JsonReport() override;

  void OnRecord(const Record& record) override;
  void OnUnparsed(const UnparsedLine& line) override;
  void OnFile(const FileStart& start) override;
  // Writes the rest. With no record at all nothing has been written.
  void Finish();

  uint32_t Records() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace capi_report
