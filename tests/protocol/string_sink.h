// Text composed by a TextBuilder, captured to a string.
#pragma once

#include <functional>
#include <string>

#include "protocol/text_builder.h"

class StringSink : public protocol::TextSink {
 public:
  void Take(const char* text, std::size_t length) override { text_.append(text, length); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

inline std::string Composed(const std::function<void(protocol::TextBuilder&)>& compose) {
  StringSink sink;
  protocol::TextBuilder out(sink);
  compose(out);
  out.Flush();
  return sink.Text();
}
