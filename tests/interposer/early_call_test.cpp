// Calls that come before the tracer is ready: from the original's own entry while it
// loads, and while its entry points are resolved.
#include <string>
#include <vector>

#include "capi/entry_points.h"
#include "interposer/entry_points.h"
#include "interposer_fixture.h"

namespace {

using namespace interposer;
using EarlyCallTest = InterposerTest;

template <typename... Args>
capi::Result WithDefaults(capi::Result (*entry)(Args...)) {
  return entry(Args{}...);
}

// Each of the module's exports called with zeros and nulls, in the order of the list.
std::vector<capi::Result> CallEveryExport() {
  return {
#define CAPI_CALL_EXPORT(ordinal, name, missing, parameters, arguments) WithDefaults(&name),
      CAPI_ENTRY_POINTS(CAPI_CALL_EXPORT)
#undef CAPI_CALL_EXPORT
  };
}

std::vector<capi::Result> Missing() {
  std::vector<capi::Result> results;
  for (const capi::EntryPointInfo& entry : capi::kEntryPoints) results.push_back(entry.Missing);
  return results;
}

// What the original's entry points answer here, unlike "not installed".
constexpr capi::Result kOriginalsAnswer = 0x7e57;

template <typename Fn>
struct Answering;
template <typename... Args>
struct Answering<capi::Result (*)(Args...)> {
  static capi::Result Call(Args...) { return kOriginalsAnswer; }
};

std::vector<capi::Result> seen;

TEST_F(EarlyCallTest, DuringTheOriginalsLoadEveryEntryPointAnswersNotInstalled) {
  seen.clear();
  fake::OnLoad([] { seen = CallEveryExport(); });
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(seen, Missing());
  EXPECT_EQ(Protocol(), "");
}

TEST_F(EarlyCallTest, WhileTheEntryPointsAreResolvedEveryCallPassesToTheOriginal) {
#define CAPI_ANSWERING(ordinal, name, missing, parameters, arguments) \
  fake::SetExport(#name, reinterpret_cast<void*>(&Answering<capi::fn::name>::Call));
  CAPI_ENTRY_POINTS(CAPI_ANSWERING)
#undef CAPI_ANSWERING
  seen.clear();
  fake::OnResolve([](const char*) {
    static bool calling = false;  // an early call resolves its name itself, back here
    if (calling || !seen.empty()) return;
    calling = true;
    seen = CallEveryExport();
    calling = false;
  });
  ASSERT_TRUE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(seen, std::vector<capi::Result>(capi::kEntryPointCount, kOriginalsAnswer));
  EXPECT_EQ(Protocol(), "");

  EXPECT_EQ(CAPI_RELEASE(7), kOriginalsAnswer);  // ready: recorded
  EXPECT_EQ(Protocol(), support::Stored("\nCAPI_RELEASE: 0x7E57\nApplID 7\n"));
}

TEST_F(EarlyCallTest, WithoutABoundTracerEveryEntryPointAnswersNotInstalled) {
  EXPECT_EQ(CallEveryExport(), Missing());  // before the first attachment
  fake::RefuseLoad(true);
  EXPECT_FALSE(ModuleEntry(kProcessAttach));
  EXPECT_EQ(CallEveryExport(), Missing());
  EXPECT_FALSE(ProtocolExists());
}

}  // namespace
