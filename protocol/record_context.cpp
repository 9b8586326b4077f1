#include "protocol/record_context.h"

#include <cstring>

namespace protocol {

namespace {

// The context is written for every record: composed in one reserved span.
constexpr std::size_t kMostDigits32 = 10;
constexpr std::size_t kMostDigits64 = 20;
constexpr std::size_t kShortMost = sizeof "  [pid  tid ]" - 1 + 2 * kMostDigits32;
constexpr std::size_t kLongMost =
    kShortMost + sizeof " 2024-05-06 07:08:09.123 + us" - 1 + kMostDigits64;

template <std::size_t N>
char* Text(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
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
  at = Text(at, "  [pid ");
  at = Decimal(at, who.Process);
  at = Text(at, " tid ");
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
  *at++ = ']';
  out.Commit(static_cast<std::size_t>(at - start));
}

void PutContext(TextBuilder& out, const CallContext& call) {
  char* const start = out.Reserve(kLongMost);
  char* at = Ids(start, call.Who);
  at = Time(at, call.Began);
  at = Text(at, " +");
  at = Decimal(at, call.TookUs);
  at = Text(at, " us]");
  out.Commit(static_cast<std::size_t>(at - start));
}

}  // namespace protocol
