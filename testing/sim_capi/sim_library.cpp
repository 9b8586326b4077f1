// The simulated library: scripted mode for the tests, the demo call otherwise.
#include "testing/sim_capi/sim_library.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "testing/sim_capi/sim_demo.h"
#include "testing/support/capi_message.h"

namespace {

const SimScript kDefaults = [] {
  SimScript s{};
  s.FillApplID = 1;
  s.ApplID = 1;
  s.FillVersion = 1;
  s.Version[0] = 2;
  s.Version[1] = 0;
  s.Version[2] = 1;
  s.Version[3] = 0;
  static const char kManufacturer[] = "Simulated CAPI";
  std::memcpy(s.Manufacturer, kManufacturer, sizeof kManufacturer);
  s.ManufacturerLength = sizeof kManufacturer;
  static const char kSerial[] = "0004711";
  std::memcpy(s.SerialNumber, kSerial, sizeof kSerial);
  s.SerialNumberLength = sizeof kSerial;
  for (uint32_t i = 0; i < sizeof s.Profile; ++i) s.Profile[i] = static_cast<uint8_t>(i);
  s.ProfileLength = sizeof s.Profile;
  return s;
}();

// What the demo controller reports: one controller with two B channels,
// 64 kbit/s HDLC and transparent B1, X.75 and transparent B2, transparent B3.
const SimScript kDemo = [] {
  SimScript s = kDefaults;
  static const char kManufacturer[] = "Simulated CAPI 2.0 controller";
  std::memcpy(s.Manufacturer, kManufacturer, sizeof kManufacturer);
  s.ManufacturerLength = sizeof kManufacturer;
  static const uint8_t kProfile[20] = {1, 0, 2,    0, 0x01, 0, 0,    0, 0x03, 0,
                                       0, 0, 0x03, 0, 0,    0, 0x01, 0, 0,    0};
  std::memset(s.Profile, 0, sizeof s.Profile);
  std::memcpy(s.Profile, kProfile, sizeof kProfile);
  return s;
}();

struct Library {
  std::mutex lock;
  bool scripted = false;
  SimScript script = kDemo;
  std::deque<SimBytes> queue;
  // Messages handed out stay where they are until the library is reset or
  // unloaded, so that callers on several threads may still read theirs.
  std::list<SimBytes> handedOut;
  SimDemoCall demo;
};

Library library;

using Hold = std::lock_guard<std::mutex>;

// A reference as an argument slot holds it: cut to 32 bits only where arguments are
// (natively, standing in for the 32-bit module).
capi::Argument AddressValue(const void* p) {
  return static_cast<capi::Argument>(reinterpret_cast<uintptr_t>(p));
}

// Counts the call, keeps its arguments and returns the scripted result.
capi::Result Seen(capi::Entry entry, capi::Argument a0 = 0, capi::Argument a1 = 0,
                  capi::Argument a2 = 0, capi::Argument a3 = 0, capi::Argument a4 = 0) {
  SimScript& s = library.script;
  s.Calls[entry] += 1;
  const capi::Argument args[5] = {a0, a1, a2, a3, a4};
  std::memcpy(s.Args[entry], args, sizeof args);
  if (s.DelayMs[entry] != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(s.DelayMs[entry]));
  return s.Result[entry];
}

void Fill(void* to, const void* from, uint32_t length) {
  if (to != nullptr && length != 0) std::memcpy(to, from, length);
}

}  // namespace

namespace sim {

capi::Result CAPI_CALL CAPI_REGISTER(capi::Argument messageBufferSize,
                                     capi::Argument maxLogicalConnection,
                                     capi::Argument maxBDataBlocks, capi::Argument maxBDataLen,
                                     uint32_t* pApplID) {
  Hold hold(library.lock);
  const capi::Result result =
      Seen(capi::Entry::CAPI_REGISTER, messageBufferSize, maxLogicalConnection, maxBDataBlocks,
           maxBDataLen, AddressValue(pApplID));
  if (library.script.FillApplID != 0 && pApplID != nullptr) *pApplID = library.script.ApplID;
  return result;
}

capi::Result CAPI_CALL CAPI_RELEASE(capi::Argument applId) {
  Hold hold(library.lock);
  return Seen(capi::Entry::CAPI_RELEASE, applId);
}

capi::Result CAPI_CALL CAPI_PUT_MESSAGE(capi::Argument applId, void* message) {
  Hold hold(library.lock);
  const capi::Result result = Seen(capi::Entry::CAPI_PUT_MESSAGE, applId, AddressValue(message));
  if (!library.scripted && message != nullptr) {
    library.demo.Sent(static_cast<const uint8_t*>(message), library.queue);
  }
  return result;
}

capi::Result CAPI_CALL CAPI_GET_MESSAGE(capi::Argument applId, void** ppMessage) {
  Hold hold(library.lock);
  const capi::Result result = Seen(capi::Entry::CAPI_GET_MESSAGE, applId, AddressValue(ppMessage));
  if (capi::CodeOf(result) != 0) return result;
  if (library.queue.empty()) return capi::kQueueEmpty;
  library.handedOut.push_back(std::move(library.queue.front()));
  library.queue.pop_front();
  const uint8_t* message = library.handedOut.back().data();
  if (ppMessage != nullptr) {
    *ppMessage = library.script.HandOutNull != 0 ? nullptr : const_cast<uint8_t*>(message);
  }
  if (!library.scripted) library.demo.Received(message, library.queue);
  return result;
}

capi::Result CAPI_CALL CAPI_WAIT_FOR_SIGNAL(capi::Argument applId) {
  Hold hold(library.lock);
  return Seen(capi::Entry::CAPI_WAIT_FOR_SIGNAL, applId);
}

capi::Result CAPI_CALL CAPI_GET_MANUFACTURER(char* buffer) {
  Hold hold(library.lock);
  const capi::Result result = Seen(capi::Entry::CAPI_GET_MANUFACTURER, AddressValue(buffer));
  Fill(buffer, library.script.Manufacturer, library.script.ManufacturerLength);
  return result;
}

capi::Result CAPI_CALL CAPI_GET_VERSION(uint32_t* capiMajor, uint32_t* capiMinor,
                                        uint32_t* manufacturerMajor, uint32_t* manufacturerMinor) {
  Hold hold(library.lock);
  const capi::Result result =
      Seen(capi::Entry::CAPI_GET_VERSION, AddressValue(capiMajor), AddressValue(capiMinor),
           AddressValue(manufacturerMajor), AddressValue(manufacturerMinor));
  if (library.script.FillVersion != 0) {
    uint32_t* to[4] = {capiMajor, capiMinor, manufacturerMajor, manufacturerMinor};
    for (int i = 0; i < 4; ++i) Fill(to[i], &library.script.Version[i], sizeof(uint32_t));
  }
  return result;
}

capi::Result CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* buffer) {
  Hold hold(library.lock);
  const capi::Result result = Seen(capi::Entry::CAPI_GET_SERIAL_NUMBER, AddressValue(buffer));
  Fill(buffer, library.script.SerialNumber, library.script.SerialNumberLength);
  return result;
}

capi::Result CAPI_CALL CAPI_GET_PROFILE(void* buffer, capi::Argument controller) {
  Hold hold(library.lock);
  const capi::Result result = Seen(capi::Entry::CAPI_GET_PROFILE, AddressValue(buffer), controller);
  Fill(buffer, library.script.Profile, library.script.ProfileLength);
  return result;
}

capi::Result CAPI_CALL CAPI_INSTALLED() {
  Hold hold(library.lock);
  return Seen(capi::Entry::CAPI_INSTALLED);
}

capi::Result CAPI_CALL CAPI_MANUFACTURER(capi::Argument a0, capi::Argument a1, capi::Argument a2,
                                         capi::Argument a3, capi::Argument a4) {
  Hold hold(library.lock);
  return Seen(capi::Entry::CAPI_MANUFACTURER, a0, a1, a2, a3, a4);
}

SimScript* CAPI_CALL Reset() {
  Hold hold(library.lock);
  library.scripted = true;
  library.script = kDefaults;
  library.queue.clear();
  library.handedOut.clear();
  return &library.script;
}

uint32_t NextLastError(capi::Entry entry) {
  Hold hold(library.lock);
  static uint32_t calls = 0;
  // Bit 29 marks an application's own error codes, so that no system code is met.
  const uint32_t value =
      0x20000000u | (capi::kEntryPoints[capi::Index(entry)].Ordinal << 16) | (++calls & 0xFFFFu);
  library.script.LastError[entry] = value;
  return value;
}

void CAPI_CALL QueueMessage(const void* message) {
  Hold hold(library.lock);
  const auto* bytes = static_cast<const uint8_t*>(message);
  library.queue.emplace_back(bytes, bytes + capi::LengthOf(message));
}

}  // namespace sim
