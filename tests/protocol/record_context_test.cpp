// The writers' context: its text against printf, and the platform services it is
// made of (natively and under Wine) against the system's own answers.
#include "protocol/record_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "protocol/call_record.h"
#include "testing/support/string_sink.h"
#include "tests/entry/context_check.h"

namespace {

using support::Composed;

using entry::LocalTimeNow;

TEST(ContextText, AgainstItsFormat) {
  const struct {
    protocol::ThreadContext who;
    platform::LocalTime at;
    uint64_t took;
  } cases[] = {
      {{0, 0}, {2024, 1, 2, 3, 4, 5, 6}, 0},
      {{4012, 77}, {2024, 12, 31, 23, 59, 59, 999}, 15},
      {{4294967295u, 4294967295u}, {1999, 10, 10, 10, 10, 60, 100}, 18446744073709551615u},
  };
  for (const auto& c : cases) {
    char shortForm[64];
    std::snprintf(shortForm, sizeof shortForm, "  [pid %u tid %u]", c.who.Process, c.who.Thread);
    EXPECT_EQ(Composed([&](protocol::TextBuilder& out) { protocol::PutContext(out, c.who); }),
              shortForm);
    char longForm[128];
    std::snprintf(longForm, sizeof longForm,
                  "  [pid %u tid %u %04u-%02u-%02u %02u:%02u:%02u.%03u +%llu us]", c.who.Process,
                  c.who.Thread, c.at.Year, c.at.Month, c.at.Day, c.at.Hour, c.at.Minute,
                  c.at.Second, c.at.Millisecond, static_cast<unsigned long long>(c.took));
    const protocol::CallContext call{c.who, c.at, c.took};
    EXPECT_EQ(Composed([&](protocol::TextBuilder& out) { protocol::PutContext(out, call); }),
              longForm);
  }
}

TEST(ContextText, EndsTheFirstLineOfACallRecordOnly) {
  const protocol::CallContext call{{12, 34}, {2025, 6, 7, 8, 9, 10, 11}, 250};
  const protocol::LineValue values[] = {protocol::LineValue::Number(2),
                                        protocol::LineValue::Bytes(nullptr)};
  EXPECT_EQ(Composed([&](protocol::TextBuilder& out) {
              protocol::ComposeCallRecord(out, capi::CallRecordOf(capi::Entry::CAPI_GET_PROFILE),
                                          0x1234, values, &call);
            }),
            "\nCAPI_GET_PROFILE: 0x1234  [pid 12 tid 34 2025-06-07 08:09:10.011 +250 us]\n"
            "Controller 2\nProfile:\n\n");
}

TEST(ContextServices, IdsAreTheSystemsForEveryThread) {
  EXPECT_EQ(protocol::ThisThread().Process, entry::CallerProcessId());
  EXPECT_EQ(protocol::ThisThread().Thread, entry::CallerThreadId());
  uint32_t other = 0, otherSeen = 0;
  std::thread([&] {
    other = protocol::ThisThread().Thread;
    otherSeen = entry::CallerThreadId();
  }).join();
  EXPECT_EQ(other, otherSeen);
  EXPECT_NE(other, protocol::ThisThread().Thread);
}

#if !defined(_WIN32)
// The ids are kept after the first question; a forked child has its own.
TEST(ContextServices, AForkedChildHasIdsOfItsOwn) {
  const protocol::ThreadContext parent = protocol::ThisThread();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const protocol::ThreadContext mine = protocol::ThisThread();
    const bool own = mine.Process == static_cast<uint32_t>(getpid()) &&
                     mine.Thread == entry::CallerThreadId() && mine.Process != parent.Process;
    _exit(own ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(protocol::ThisThread().Process, parent.Process);
}
#endif

std::string Shown(const platform::LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.Year, t.Month, t.Day,
                t.Hour, t.Minute, t.Second, t.Millisecond);
  return text;
}

// The time at an earlier reading of the counter, within what the system's clock showed
// around that reading: in a thread of its own, whose first question reads the clock
// after the reading, then again with what it kept.
TEST(ContextServices, LocalTimeIsTheSystemsAtTheCountersReading) {
  std::thread([] {
    for (int round = 0; round < 2; ++round) {
      const std::string before = LocalTimeNow();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const uint64_t reading = platform::Counter();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const std::string after = LocalTimeNow();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      const std::string shown = Shown(platform::LocalTimeOf(reading, platform::Counter()));
      EXPECT_GE(shown, before) << round;
      EXPECT_LE(shown, after) << round;
    }
  }).join();
}

// A thread stopped between its last reading of the counter and the module's reading of the
// clock (here for 30 ms) still gets the time of its reading, not one that much later.
TEST(ContextServices, LocalTimeIsNotAheadWhenTheClockIsReadLate) {
  std::thread([] {
    const std::string before = LocalTimeNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint64_t reading = platform::Counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string after = LocalTimeNow();
    const uint64_t now = platform::Counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::string shown = Shown(platform::LocalTimeOf(reading, now));
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, after);
  }).join();
}

TEST(ContextServices, TheCounterMeasuresWholeMicroseconds) {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t from = platform::Counter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t to = platform::Counter();
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  EXPECT_GE(platform::Microseconds(from, to), 20'000u);
  EXPECT_LE(platform::Microseconds(from, to), static_cast<uint64_t>(elapsed) + 1);
  EXPECT_EQ(platform::Microseconds(to, to), 0u);
  // Counts far beyond a day convert without overflow.
  const uint64_t large = uint64_t{1} << 52;
  const uint64_t once = platform::Microseconds(0, large);
  EXPECT_GT(once, 0u);
  EXPECT_LE(platform::Microseconds(0, 2 * large) - 2 * once, 1u);
  // A counter read lower after the call than before it (processors whose counters
  // disagree) shows no duration rather than a wrapped one.
  EXPECT_EQ(platform::Microseconds(to, from), 0u);
  EXPECT_EQ(platform::Microseconds(large, 1), 0u);
}

}  // namespace
