#include "tests/stress/block_renderer.h"

#include <utility>

#include "capi/message.h"
#include "capi/module.h"
#include "decoder/message_trace.h"
#include "protocol/text_builder.h"

namespace {

// The text as the writer stores it: every LF as CR LF.
class StoredText : public protocol::TextSink {
 public:
  void Take(const char* text, std::size_t length) override {
    for (std::size_t i = 0; i < length; ++i) {
      if (text[i] == '\n') text_ += '\r';
      text_ += text[i];
    }
  }
  std::string Text() && { return std::move(text_); }

 private:
  std::string text_;
};

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Length of "H...H:MM:SS:hh" at `at` (two to four hour digits), 0 if there is none.
std::size_t TimeStampLength(std::string_view text, std::size_t at) {
  std::size_t hours = 0;
  while (at + hours < text.size() && Digit(text[at + hours]) && hours < 4) ++hours;
  if (hours < 2) return 0;
  const std::string_view rest = text.substr(at + hours);
  if (rest.size() < 9) return 0;
  for (std::size_t i = 0; i < 9; ++i) {
    if (i % 3 == 0 ? rest[i] != ':' : !Digit(rest[i])) return 0;
  }
  return hours + 9;
}

}  // namespace

std::string BlockRenderer::Render(const std::vector<uint8_t>& message,
                                  const std::vector<uint8_t>& data) const {
  if (decoder::LeftOut(traceData_, message.data())) return "";
  const uint32_t length = capi::LengthOf(message.data());
  const auto size = static_cast<uint32_t>(message.size());
  StoredText stored;
  protocol::TextBuilder out(stored);
  const decoder::GivenData given{data.data(), data.size()};
  decoder::RenderMessage(out, message.data(), length < size ? length : size, 0, traceData_,
                         decoder::FromGiven(given), capi::kThisModule.MessageAbi);
  out.Flush();
  return std::move(stored).Text();
}

std::size_t TimeStampAt(std::string_view text, std::size_t blockStart) {
  const std::size_t lineEnd = text.find("\r\n", blockStart + 2);
  return lineEnd == std::string_view::npos || lineEnd < 11 ? std::string_view::npos : lineEnd - 11;
}

bool SameButTime(std::string_view actual, std::string_view expected, std::size_t timeAt) {
  if (timeAt == std::string_view::npos) return actual == expected;
  if (actual.substr(0, timeAt) != expected.substr(0, timeAt)) return false;
  const std::size_t length = TimeStampLength(actual, timeAt);
  return length != 0 && actual.substr(timeAt + length) == expected.substr(timeAt + 11);
}

bool StartsButTime(std::string_view actual, std::string_view expected, std::size_t timeAt) {
  if (timeAt == std::string_view::npos || actual.size() <= timeAt) {
    return actual.size() <= expected.size() && expected.substr(0, actual.size()) == actual;
  }
  if (actual.substr(0, timeAt) != expected.substr(0, timeAt)) return false;
  std::size_t length = TimeStampLength(actual, timeAt);
  if (length == 0) {
    // Cut inside the time stamp: digits and colons up to the end.
    for (std::size_t i = timeAt; i < actual.size(); ++i) {
      if (!Digit(actual[i]) && actual[i] != ':') return false;
    }
    return true;
  }
  const std::string_view rest = actual.substr(timeAt + length);
  return rest.size() <= expected.size() - timeAt - 11 &&
         expected.substr(timeAt + 11, rest.size()) == rest;
}
