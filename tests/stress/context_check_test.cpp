// The load check with TraceContext 1 against a protocol that the tracer wrote and
// then one changed at one place: the check must take every context off, accept the
// protocol as written and find each change.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "testing/support/whole_file.h"
#include "tests/stress/context_suffix.h"
#include "tests/stress/load.h"
#include "tests/stress/tracer_target.h"

namespace {

constexpr uint32_t kCalls = 120;  // with CAPI_GET_MESSAGE, CAPI_GET_PROFILE and CAPI_INSTALLED

using support::ReadWholeFile;

void Write(const std::string& path, const std::string& text) {
  support::WriteWholeFile(path, text);
}

class ContextCheck : public testing::Test {
 protected:
  void SetUp() override {
    SetProtocolPath(ScratchFolder("context-check") + "/capi2032.prt");
    RemoveProtocol();
    expected_ = AllWriters(1, kCalls);
    expected_.BlocksFollowCalls = true;
    expected_.Context = true;
    expected_.Process = ThisProcessId();
    expected_.Threads = {ThisThreadId()};
    expected_.TimeFrom = LocalSecondText(-2);
    capi::TargetEntryPoints capi{};
    ASSERT_TRUE(LoadTracer(TracerOptions{1, 2, 1, 1}, TargetLibrary::kFull, capi));
    RunWriter(capi, 1, kCalls);
    UnloadTracer();
    expected_.TimeTo = LocalSecondText(2);
    written_ = ReadWholeFile(ProtocolPath());
    pid_ = std::to_string(expected_.Process);
    tid_ = std::to_string(expected_.Threads[0]);
  }
  void TearDown() override {
    RemoveProtocol();
    RemoveScratch();
  }

  LoadExpectation expected_;
  std::string written_;
  std::string pid_;
  std::string tid_;
};

TEST_F(ContextCheck, TakesOffEveryContextOfTheProtocolAsWritten) {
  const LoadFigures check = CheckLoad(ProtocolPath(), expected_);
  EXPECT_TRUE(check.Whole()) << check.FirstProblem;
  EXPECT_EQ(check.Contexts, check.Records);
}

TEST_F(ContextCheck, FindsEachChange) {
  const std::string ids = "  \\[pid " + pid_ + " tid " + tid_;
  const std::string call = "(CAPI_PUT_MESSAGE: 0x0000)";
  const std::string otherThread =
      "  [pid " + pid_ + " tid " + std::to_string(expected_.Threads[0] + 1);
  const std::string otherProcess =
      "  [pid " + std::to_string(expected_.Process + 1) + " tid " + tid_;
  const struct {
    const char* what;
    const char* found;     // in the first problem named
    std::string from, to;  // the first match of `from` becomes `to`
    uint64_t wrongContexts;
    uint64_t torn;
  } cases[] = {
      {"a block names another thread", "another thread", "(LEN=.*)" + ids + "\\]",
       "$1" + otherThread + "]", 1, 0},
      {"a call record names another process", "another process", call + ids + " ",
       "$1" + otherProcess + " ", 1, 0},
      {"CAPI_INSTALLED names no writer's thread", "no writer's thread", "(TRUE)" + ids + " ",
       "$1" + otherThread + " ", 1, 0},
      {"a call record without its context", "record without its context", call + "  \\[[^\\]]*\\]",
       "$1", 1, 0},
      {"a call record's context without its time", "without its time",
       call + "(" + ids + ")[^\\]]*\\]", "$1$2]", 1, 0},
      {"a block's context with a time", "context with a time", "(LEN=.*" + ids + ")\\]",
       "$1 2026-01-01 00:00:00.000 +1 us]", 1, 0},
      {"a time a year before the run", "outside the run", call + "(" + ids + ") [0-9]{4}",
       "$1$2 1999", 1, 0},
      {"a duration not in whole microseconds", "torn", "(\\+[0-9]+) us\\]", "$1.5 us]", 0, 1},
      {"a thread id with a leading zero", "torn",
       "(CAPI_PUT_MESSAGE: 0x0000  \\[pid " + pid_ + ") tid ", "$1 tid 0", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string changed = std::regex_replace(written_, std::regex(c.from), c.to,
                                                   std::regex_constants::format_first_only);
    ASSERT_TRUE(changed != written_);
    Write(ProtocolPath(), changed);
    const LoadFigures check = CheckLoad(ProtocolPath(), expected_);
    EXPECT_FALSE(check.Whole());
    EXPECT_NE(check.FirstProblem.find(c.found), std::string::npos) << check.FirstProblem;
    EXPECT_EQ(check.WrongContexts, c.wrongContexts) << check.FirstProblem;
    EXPECT_EQ(check.Torn, c.torn) << check.FirstProblem;
    EXPECT_EQ(check.Lost, 0u) << check.FirstProblem;
  }
}

}  // namespace
