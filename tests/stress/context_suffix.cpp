#include "tests/stress/context_suffix.h"

#include <cstdio>
#include <ctime>

#include "protocol/text_form.h"

namespace {

namespace form = protocol::text_form;

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the text the context is made of, from the front.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool Take(std::string_view expected) {
    if (text_.substr(0, expected.size()) != expected) return false;
    text_.remove_prefix(expected.size());
    return true;
  }
  // A decimal number as the module writes it: no sign, no leading zero.
  bool Number(uint64_t& value, uint64_t max) {
    std::size_t n = 0;
    value = 0;
    for (; n < text_.size() && Digit(text_[n]); ++n) {
      const uint64_t digit = static_cast<uint64_t>(text_[n] - '0');
      if (value > (max - digit) / 10) return false;
      value = value * 10 + digit;
    }
    if (n == 0 || (n > 1 && text_[0] == '0')) return false;
    text_.remove_prefix(n);
    return true;
  }
  // Exactly `count` digits, within [low, high].
  bool Fixed(std::size_t count, unsigned low, unsigned high) {
    if (text_.size() < count) return false;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!Digit(text_[i])) return false;
      value = value * 10 + static_cast<unsigned>(text_[i] - '0');
    }
    text_.remove_prefix(count);
    return value >= low && value <= high;
  }
  std::string_view Rest() const { return text_; }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

bool Ids(Cursor& at, SeenContext& seen) {
  uint64_t process = 0, thread = 0;
  if (!at.Take(form::kContextOpen) || !at.Number(process, UINT32_MAX) ||
      !at.Take(form::kContextThread) || !at.Number(thread, UINT32_MAX)) {
    return false;
  }
  seen.Process = static_cast<uint32_t>(process);
  seen.Thread = static_cast<uint32_t>(thread);
  return true;
}

bool Began(Cursor& at, SeenContext& seen) {
  const std::string_view start = at.Rest();
  const bool formed = at.Fixed(4, 1970, 9999) && at.Take("-") && at.Fixed(2, 1, 12) &&
                      at.Take("-") && at.Fixed(2, 1, 31) && at.Take(" ") && at.Fixed(2, 0, 23) &&
                      at.Take(":") && at.Fixed(2, 0, 59) && at.Take(":") && at.Fixed(2, 0, 60) &&
                      at.Take(".") && at.Fixed(3, 0, 999);
  if (formed) seen.Began = std::string(start.substr(0, start.size() - at.Rest().size()));
  return formed;
}

bool Parse(std::string_view context, SeenContext& seen) {
  Cursor at(context);
  if (!Ids(at, seen)) return false;
  if (at.Take(form::kContextClose)) {
    seen.Timed = false;
    return at.AtEnd();
  }
  seen.Timed = true;
  return at.Take(" ") && Began(at, seen) && at.Take(form::kContextTook) &&
         at.Number(seen.TookUs, UINT64_MAX) && at.Take(form::kContextTookEnd) &&
         at.Take(form::kContextClose) && at.AtEnd();
}

}  // namespace

ContextForm TakeContext(std::string_view record, std::string& bare, SeenContext& seen) {
  const std::size_t lineStart = record.substr(0, 2) == "\r\n" ? 2 : 0;
  const std::size_t lineEnd = record.find("\r\n", lineStart);
  if (lineEnd == std::string_view::npos) return ContextForm::kNoLine;
  const std::string_view line = record.substr(lineStart, lineEnd - lineStart);
  const std::size_t open = line.rfind(form::kContextOpen);
  if (open == std::string_view::npos) return ContextForm::kNone;
  seen = SeenContext{};
  if (!Parse(line.substr(open), seen)) return ContextForm::kBad;
  bare.assign(record.substr(0, lineStart + open));
  bare.append(record.substr(lineEnd));
  return ContextForm::kFound;
}

std::string LocalSecondText(int64_t secondsFromNow) {
  const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(secondsFromNow);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &at);
#else
  localtime_r(&at, &local);
#endif
  char text[80];  // room for any int the fields may hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
