// TraceContext 1 through the entry points: the same records with who, when and how
// long at the end of their first lines. Written once, run natively and through the built
// module under Wine, as entry_behaviours.cpp.
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/entry/context_check.h"
#include "tests/entry/entry_harness.h"

namespace {

using namespace entry;

class ContextRecordTest : public EntryTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(ContextRecordTest, AddsTheCallersContextToTheSameRecords) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceContext = 1}));
  const std::string before = LocalTimeNow();
  EXPECT_EQ(GetParam().call(installed_), GetParam().result);
  const std::string after = LocalTimeNow();
  std::vector<Context> seen;
  EXPECT_EQ(MaskTimes(TakeContexts(Protocol(), seen)), Stored(GetParam().protocol));
  EXPECT_EQ(seen.empty(), std::string(GetParam().protocol).empty());
  ExpectTheCallersContexts(seen, before, after);
}
INSTANTIATE_TEST_SUITE_P(Entry, ContextRecordTest, testing::ValuesIn(kRecordCases),
                         CaseName<RecordCase>);

class ContextConditionTest : public EntryTest, public testing::WithParamInterface<ConditionCase> {};

// A message block without its call record still names its writer.
TEST_P(ContextConditionTest, RecordsWhatTheConditionAsksWithTheContext) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceAll = GetParam().traceAll, .TraceContext = 1}));
  std::string expected;
  const std::string before = LocalTimeNow();
  EXPECT_EQ(RunCondition(installed_, GetParam(), expected), GetParam().result);
  const std::string after = LocalTimeNow();
  std::vector<Context> seen;
  EXPECT_EQ(MaskTimes(TakeContexts(Protocol(), seen)), Stored(expected));
  EXPECT_EQ(seen.size(), std::size_t{GetParam().record} + std::size_t{GetParam().block});
  ExpectTheCallersContexts(seen, before, after);
}
INSTANTIATE_TEST_SUITE_P(Entry, ContextConditionTest, testing::ValuesIn(kConditionCases),
                         CaseName<ConditionCase>);

class ContextMissingTest : public EntryTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(ContextMissingTest, ACallNotMadeTookNoTime) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceAll = 0, .TraceContext = 1}, Original::kLackingEveryName));
  EXPECT_EQ(GetParam().call(installed_.capi), GetParam().result);
  std::vector<Context> seen;
  EXPECT_EQ(TakeContexts(Protocol(), seen), Stored(GetParam().protocol));
  for (const Context& c : seen) EXPECT_EQ(c.TookUs, 0u) << c.FirstLine;
}
INSTANTIATE_TEST_SUITE_P(Entry, ContextMissingTest, testing::ValuesIn(kMissingCases),
                         CaseName<MissingCase>);

// The duration is the forwarded call's, and the time is when it began, not when
// the record was made.
TEST_F(EntryTest, ASlowCallShowsWhenItBeganAndWhatItTook) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceContext = 1}));
  constexpr uint32_t kDelayMs = 60;
  installed_.script->DelayMs[capi::Entry::CAPI_RELEASE] = kDelayMs;
  const auto start = std::chrono::steady_clock::now();
  const std::string before = LocalTimeNow();
  installed_.capi.CAPI_RELEASE(1);
  const std::string after = LocalTimeNow();
  const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  std::vector<Context> seen;
  EXPECT_EQ(TakeContexts(Protocol(), seen), Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_GE(seen[0].TookUs, kDelayMs * 1000u);
  EXPECT_LE(seen[0].TookUs, static_cast<uint64_t>(elapsedUs));
  if (before.substr(0, 10) == after.substr(0, 10)) {
    EXPECT_GE(MsOfDay(seen[0].At), MsOfDay(before));
    EXPECT_LE(MsOfDay(seen[0].At), MsOfDay(after) - (kDelayMs - 5));
  }
}

// Read as the other options: above the maximum counts as the maximum, 0x80 to 0xFF
// as 1.
TEST_F(EntryTest, TheContextOptionByteReadsAsTheOthers) {
  const struct {
    uint8_t byte;
    bool context;
  } cases[] = {{0x00, false}, {0x01, true}, {0x02, true}, {0x7F, true}, {0x80, true}, {0xFF, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
    ASSERT_NO_FATAL_FAILURE(Load({.TraceContext = c.byte}));
    installed_.capi.CAPI_RELEASE(1);
    Unload();
    const std::string text = Protocol();
    const std::string plain = Stored("\nCAPI_RELEASE: 0x0000\nApplID 1\n");
    if (c.context) {
      std::vector<Context> seen;
      EXPECT_EQ(TakeContexts(text, seen), plain);
      EXPECT_EQ(seen.size(), 1u);
    } else {
      EXPECT_EQ(text, plain);
    }
  }
}

class ContextThreadTest : public EntryTest, public testing::WithParamInterface<uint8_t> {};

// Each record names the thread that made the call, and a message block the same
// thread as its call record.
TEST_P(ContextThreadTest, EveryRecordNamesItsOwnThread) {
  ASSERT_NO_FATAL_FAILURE(Load({.CloseProt = GetParam(), .TraceContext = 1}));
  constexpr int kThreads = 4;
  const int kRounds = kThreadRounds * 2 / 5;
  std::vector<uint32_t> threadIds;
  CallFromThreads(installed_, kThreads, kRounds, &threadIds);
  Unload();
  std::vector<Context> seen;
  const std::string text = TakeContexts(Protocol(), seen);
  ExpectWholeRecords(text, kThreads, kRounds);
  ASSERT_EQ(std::set<uint32_t>(threadIds.begin(), threadIds.end()).size(), std::size_t{kThreads});
  // Five records a round: RELEASE, PUT_MESSAGE and its block, INSTALLED, GET_PROFILE.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(5 * kThreads * kRounds));
  std::map<uint32_t, int> perThread;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Context& c = seen[i];
    EXPECT_EQ(c.Process, CallerProcessId());
    perThread[c.Thread] += 1;
    // Thread t puts its messages with ApplID t + 1.
    if (!c.FirstLine.starts_with("DISCONNECT_RESP")) continue;
    const std::size_t applId = std::stoul(c.FirstLine.substr(c.FirstLine.find("ID=") + 3, 3));
    EXPECT_EQ(c.Thread, threadIds[applId - 1]) << c.FirstLine;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(seen[i - 1].Thread, c.Thread) << "a block and its call record";
  }
  for (uint32_t id : threadIds) EXPECT_EQ(perThread[id], 5 * kRounds) << id;
}

std::string CloseProtName(const testing::TestParamInfo<uint8_t>& param) {
  return param.param != 0 ? "CloseProt1" : "CloseProt0";
}
INSTANTIATE_TEST_SUITE_P(Entry, ContextThreadTest, testing::Values(0, 1), CloseProtName);

}  // namespace
