#include "testing/fake_platform/fake_platform.h"

#include <cstdlib>
#include <map>

#include "platform/platform.h"

namespace {

uint32_t CAPI_CALL StubRegister(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) {
  return 0;
}
uint32_t CAPI_CALL StubApplId(uint32_t) {
  return 0;
}
uint32_t CAPI_CALL StubPut(uint32_t, void*) {
  return 0;
}
uint32_t CAPI_CALL StubGet(uint32_t, void**) {
  return 0x1104;
}
uint32_t CAPI_CALL StubText(char*) {
  return 0;
}
uint32_t CAPI_CALL StubVersion(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {
  return 0;
}
uint32_t CAPI_CALL StubProfile(void*, uint32_t) {
  return 0;
}
uint32_t CAPI_CALL StubInstalled() {
  return 0;
}
uint32_t CAPI_CALL StubManufacturer(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return 0;
}

struct State {
  bool refuseLoad = false;
  bool failAllocation = false;
  std::map<std::string, void*> exports;
  std::vector<std::string> events;
  void (*onResolve)(const char*) = nullptr;
  int loaded = 0;
};

State Defaults() {
  State s;
  s.exports = {
      {"CAPI_REGISTER", reinterpret_cast<void*>(&StubRegister)},
      {"CAPI_RELEASE", reinterpret_cast<void*>(&StubApplId)},
      {"CAPI_PUT_MESSAGE", reinterpret_cast<void*>(&StubPut)},
      {"CAPI_GET_MESSAGE", reinterpret_cast<void*>(&StubGet)},
      {"CAPI_WAIT_FOR_SIGNAL", reinterpret_cast<void*>(&StubApplId)},
      {"CAPI_GET_MANUFACTURER", reinterpret_cast<void*>(&StubText)},
      {"CAPI_GET_VERSION", reinterpret_cast<void*>(&StubVersion)},
      {"CAPI_GET_SERIAL_NUMBER", reinterpret_cast<void*>(&StubText)},
      {"CAPI_GET_PROFILE", reinterpret_cast<void*>(&StubProfile)},
      {"CAPI_INSTALLED", reinterpret_cast<void*>(&StubInstalled)},
      {"CAPI_MANUFACTURER", reinterpret_cast<void*>(&StubManufacturer)},
  };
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
int LoadedCount() {
  return World().loaded;
}

}  // namespace fake

PlatformModule* PlatformLoadTarget() {
  State& s = World();
  s.events.push_back("load");
  if (s.refuseLoad) return nullptr;
  s.loaded += 1;
  return reinterpret_cast<PlatformModule*>(&targetModule);
}

void* PlatformResolve(PlatformModule*, const char* name) {
  State& s = World();
  s.events.push_back(std::string("resolve ") + name);
  if (s.onResolve != nullptr) s.onResolve(name);
  const auto found = s.exports.find(name);
  return found == s.exports.end() ? nullptr : found->second;
}

void PlatformReleaseTarget(PlatformModule*) {
  World().events.push_back("release");
  World().loaded -= 1;
}

void* PlatformAllocate(std::size_t size) {
  World().events.push_back("allocate");
  return World().failAllocation ? nullptr : std::malloc(size);
}

void PlatformFree(void* block) {
  World().events.push_back("free");
  std::free(block);
}
