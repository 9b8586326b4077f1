// Scripting interface of the simulated CAPI 2.0 library C2032ORG.DLL.
//
// Until a test program calls SimReset, the library plays one incoming call for
// the demo application. SimReset switches it to scripted mode for the rest of the
// process: every entry point then returns the scripted result, fills in the
// scripted values and records what it was called with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capi/entry_points.h"

// One T for each of the eleven entry points.
template <typename T>
struct PerEntry {
  T Of[capi::kEntryPointCount];
  T& operator[](capi::Entry entry) { return Of[capi::Index(entry)]; }
  const T& operator[](capi::Entry entry) const { return Of[capi::Index(entry)]; }
};

struct SimScript {
  // What each entry point returns, at the full width of this build. CAPI_GET_MESSAGE
  // with result 0 (its low 32 bits) hands out the next queued message, or returns
  // 0x1104 when the queue is empty.
  PerEntry<capi::Result> Result;

  // What is written through the caller's references (never through a null one).
  // A flag or length of 0 leaves the caller's memory as it was.
  uint32_t FillApplID;
  uint32_t ApplID;
  uint32_t FillVersion;
  uint32_t Version[4];          // CAPI major, minor, manufacturer major, minor
  uint32_t ManufacturerLength;  // bytes copied, NUL included if wanted
  char Manufacturer[128];
  uint32_t SerialNumberLength;
  char SerialNumber[32];
  uint32_t ProfileLength;
  uint8_t Profile[64];
  // CAPI_GET_MESSAGE succeeds but stores a null message reference.
  uint32_t HandOutNull;
  // How long each entry point takes, in milliseconds, before it returns.
  PerEntry<uint32_t> DelayMs;

  // What the library saw: calls per entry point and the last call's arguments at
  // their full width, references given as their addresses.
  PerEntry<uint32_t> Calls;
  PerEntry<capi::Argument[5]> Args;
  // The thread's last error that the entry point's last call left (Windows): a value
  // of its own for every call.
  PerEntry<uint32_t> LastError;
};

// Extra exports of C2032ORG.DLL, resolved by name with GetProcAddress.
// SimReset: scripted mode with the defaults (every result 0, ApplID 1, version
// 2.0 / 1.0, manufacturer "Simulated CAPI", serial "0004711", profile bytes 0 to
// 63, empty queue, nothing seen); returns the script, valid while the library is
// loaded.
using SimResetFn = SimScript*(CAPI_CALL*)();
// Queues a copy of a message (its Length bytes) for CAPI_GET_MESSAGE.
using SimQueueMessageFn = void(CAPI_CALL*)(const void* message);

inline constexpr char kSimResetName[] = "SimReset";
inline constexpr char kSimQueueMessageName[] = "SimQueueMessage";
