// A text read out of bytes, part by part: the parts joined by ", ", then the
// bytes that were not read, shown as message blocks show bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/capi-report/model/byte_reader.h"
#include "tools/capi-report/model/dump_text.h"

namespace capi_report {

class ReadParts {
 public:
  explicit ReadParts(std::string_view content) : content_(content), bytes_(content) {}

  ByteReader& Bytes() { return bytes_; }
  void Add(std::string part) {
    if (!part.empty()) parts_.push_back(std::move(part));
  }

  std::string Text() const {
    std::string text;
    for (const std::string& part : parts_) {
      if (!text.empty()) text += ", ";
      text += part;
    }
    const std::string_view rest = bytes_.Rest();
    if (!rest.empty()) text += (text.empty() ? "" : ", then ") + Rendering(rest);
    return text;
  }
  // A layout that ends before its end: nothing is read out, all is shown as bytes.
  std::string Short() const { return Rendering(content_); }

 private:
  std::string_view content_;
  ByteReader bytes_;
  std::vector<std::string> parts_;
};

}  // namespace capi_report
