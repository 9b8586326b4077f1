// Text composed by a TextBuilder, captured in a string (link capi_protocol).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "protocol/text_builder.h"

namespace support {

class StringSink final : public protocol::TextSink {
 public:
  void Take(const char* text, std::size_t length) override { text_.append(text, length); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// What `compose` puts into a builder, flushed.
inline std::string Composed(const std::function<void(protocol::TextBuilder&)>& compose) {
  StringSink sink;
  protocol::TextBuilder out(sink);
  compose(out);
  out.Flush();
  return sink.Text();
}

}  // namespace support
