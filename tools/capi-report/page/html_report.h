// The report page: one HTML file with its style, script and data inline, written
// as the protocol is read.
#pragma once

#include <memory>

#include "tools/capi-report/reading/line_reader.h"
#include "tools/capi-report/reading/protocol_files.h"
#include "tools/capi-report/reading/protocol_parser.h"
#include "tools/capi-report/text_sink.h"

namespace capi_report {

class HtmlReport : public RecordSink {
 public:
  // The files' paths make the page's title.
  HtmlReport(const ProtocolFiles& files, TextSink& out);
  ~HtmlReport() override;

  // Every line of the protocol, for the page's copy of its text.
  void OnLine(const Line& line);
  void OnRecord(const Record& record) override;
  void OnUnparsed(const UnparsedLine& line) override;
  void OnFile(const FileStart& start) override;
  // The file has ended after `lines` lines; writes the rest of the page. False
  // when the page's blocks could not all be kept until then (the page is not whole).
  bool Finish(uint32_t lines);

  uint32_t Records() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace capi_report
