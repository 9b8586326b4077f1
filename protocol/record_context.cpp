#include "protocol/record_context.h"

#include <array>
#include <cstring>

#include "protocol/text_form.h"

namespace protocol {

namespace {

namespace form = text_form;

// The context is written for every record: composed in one reserved span.
constexpr std::size_t kMostDigits32 = 10;
constexpr std::size_t kMostDigits64 = 20;
constexpr std::size_t kShortMost = form::kContextOpen.size() + form::kContextThread.size() +
                                   form::kContextClose.size() + 2 * kMostDigits32;
constexpr std::size_t kLongMost = kShortMost + 1 + form::kContextBeganSize +
                                  form::kContextTook.size() + form::kContextTookEnd.size() +
                                  kMostDigits64;

// The end of the long form, " us]", in one copy.
constexpr std::array<char, form::kContextTookEnd.size() + form::kContextClose.size()> kTookClose =
    [] {
      std::array<char, form::kContextTookEnd.size() + form::kContextClose.size()> text{};
      std::size_t n = 0;
      for (const char c : form::kContextTookEnd) text[n++] = c;
      for (const char c : form::kContextClose) text[n++] = c;
      return text;
    }();

char* Text(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Exactly `count` digits.
char* Digits(char* at, unsigned value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + count;
}

// As many digits as the value has.
char* Decimal(char* at, uint64_t value) {
  char digits[kMostDigits64];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const std::size_t count = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(at, first, count);
  return at + count;
}

char* Ids(char* at, const ThreadContext& who) {
  at = Text(at, form::kContextOpen);
  at = Decimal(at, who.Process);
  at = Text(at, form::kContextThread);
  return Decimal(at, who.Thread);
}

// " YYYY-MM-DD HH:MM:SS.mmm"
char* Time(char* at, const platform::LocalTime& t) {
  *at++ = ' ';
  at = Digits(at, t.Year, 4);
  *at++ = '-';
  at = Digits(at, t.Month, 2);
  *at++ = '-';
  at = Digits(at, t.Day, 2);
  *at++ = ' ';
  at = Digits(at, t.Hour, 2);
  *at++ = ':';
  at = Digits(at, t.Minute, 2);
  *at++ = ':';
  at = Digits(at, t.Second, 2);
  *at++ = '.';
  return Digits(at, t.Millisecond, 3);
}

}  // namespace

ThreadContext ThisThread() {
  return {platform::ProcessId(), platform::ThreadId()};
}

CallContext JustReturned(uint64_t start, uint64_t end) {
  return {ThisThread(), platform::LocalTimeOf(start, end), platform::Microseconds(start, end)};
}

void PutContext(TextBuilder& out, const ThreadContext& who) {
  char* const start = out.Reserve(kShortMost);
  char* at = Ids(start, who);
  at = Text(at, form::kContextClose);
  out.Commit(static_cast<std::size_t>(at - start));
}

void PutContext(TextBuilder& out, const CallContext& call) {
  char* const start = out.Reserve(kLongMost);
  char* at = Ids(start, call.Who);
  at = Time(at, call.Began);
  at = Text(at, form::kContextTook);
  at = Decimal(at, call.TookUs);
  at = Text(at, std::string_view(kTookClose.data(), kTookClose.size()));
  out.Commit(static_cast<std::size_t>(at - start));
}

}  // namespace protocol
