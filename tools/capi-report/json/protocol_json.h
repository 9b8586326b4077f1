// The protocol as JSON, written as it is read: {"records": [...], "unparsed":
// [...], "problems": [...], "connections": [...]}.
#pragma once

#include <cstdio>
#include <memory>

#include "tools/capi-report/reading/protocol_parser.h"
#include "tools/capi-report/text_sink.h"

namespace capi_report {

class JsonReport : public RecordSink {
 public:
  explicit JsonReport(TextSink& out);
  ~JsonReport() override;

  void OnRecord(const Record& record) override;
  void OnUnparsed(const UnparsedLine& line) override;
  // Writes the rest. With no record at all nothing has been written.
  void Finish();

  uint32_t Records() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace capi_report
