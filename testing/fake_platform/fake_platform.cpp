#include "testing/fake_platform/fake_platform.h"

#include <cstdlib>
#include <map>

#include "capi/entry_points.h"
#include "platform/library.h"

namespace {

// A stub of an entry point: returns kResult and touches nothing.
template <typename Fn, capi::Result kResult>
struct Stub;
template <capi::Result kResult, typename... Args>
struct Stub<capi::Result (*)(Args...), kResult> {
  static capi::Result Call(Args...) { return kResult; }
};

struct State {
  bool refuseLoad = false;
  bool failAllocation = false;
  std::map<std::string, void*> exports;
  std::vector<std::string> events;
  void (*onResolve)(const char*) = nullptr;
  void (*onLoad)() = nullptr;
  int loaded = 0;
};

State Defaults() {
  State s;
#define CAPI_STUB_EXPORT(ordinal, name, missing, parameters, arguments) \
  s.exports[#name] = reinterpret_cast<void*>(&Stub<capi::fn::name, 0>::Call);
  CAPI_ENTRY_POINTS(CAPI_STUB_EXPORT)
#undef CAPI_STUB_EXPORT
  // An empty queue, so that nothing is taken for a message.
  s.exports["CAPI_GET_MESSAGE"] =
      reinterpret_cast<void*>(&Stub<capi::fn::CAPI_GET_MESSAGE, capi::kQueueEmpty>::Call);
  return s;
}

State& World() {
  static State state = Defaults();
  return state;
}

// Stands for the module handle of the one scripted library.
char targetModule;

}  // namespace

namespace fake {

void Reset() {
  World() = Defaults();
}

void RefuseLoad(bool refuse) {
  World().refuseLoad = refuse;
}
void FailAllocation(bool fail) {
  World().failAllocation = fail;
}
void SetExport(const std::string& name, void* function) {
  World().exports[name] = function;
}
const std::vector<std::string>& Events() {
  return World().events;
}
void ClearEvents() {
  World().events.clear();
}
void OnResolve(void (*hook)(const char* name)) {
  World().onResolve = hook;
}
void OnLoad(void (*hook)()) {
  World().onLoad = hook;
}
int LoadedCount() {
  return World().loaded;
}

}  // namespace fake

namespace platform {

Module* LoadTarget(std::span<const std::string_view>) {
  State& s = World();
  s.events.push_back("load");
  if (s.onLoad != nullptr) s.onLoad();
  if (s.refuseLoad) return nullptr;
  s.loaded += 1;
  return reinterpret_cast<Module*>(&targetModule);
}

void* Resolve(Module*, const char* name) {
  State& s = World();
  s.events.push_back(std::string("resolve ") + name);
  if (s.onResolve != nullptr) s.onResolve(name);
  const auto found = s.exports.find(name);
  return found == s.exports.end() ? nullptr : found->second;
}

void ReleaseTarget(Module*) {
  World().events.push_back("release");
  World().loaded -= 1;
}

// As the Win32 heap of a 32-bit process: blocks aligned to 8 bytes, and here never
// to 16, so that a type that asks for more shows.
constexpr std::size_t kHeapAlignment = 8;

void* Allocate(std::size_t size) {
  World().events.push_back("allocate");
  if (World().failAllocation) return nullptr;
  const std::size_t whole = (size + 16 + 15) / 16 * 16;
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(16, whole));
  return block != nullptr ? block + kHeapAlignment : nullptr;
}

void Free(void* block) {
  World().events.push_back("free");
  std::free(static_cast<unsigned char*>(block) - kHeapAlignment);
}

}  // namespace platform
