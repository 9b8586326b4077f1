// A 64-bit application for the protocol samples: beside CAPI2064.dll and the simulated
// C2064ORG.DLL (scripted), it sends and receives DATA_B3 messages in every form that
// the 64-bit module writes a Data64 line for: whole, cut short, absent, with a block
// above 4 GiB that can or cannot be read, and with no data at all.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "capi/module.h"
#include "testing/sim_capi/sim_capi.h"
#include "testing/support/capi_message.h"
#include "testing/support/resolve_exports.h"

int main() {
  HMODULE module = LoadLibraryA(capi::kThisModule.LibraryName.data());
  HMODULE sim = GetModuleHandleA(capi::kThisModule.OriginalName.data());
  if (module == nullptr || sim == nullptr) {
    std::fprintf(stderr, "sample: %s beside %s is needed\n", capi::kThisModule.ModuleName.data(),
                 capi::kThisModule.OriginalName.data());
    return 1;
  }
  const auto reset = support::ResolveExport<SimResetFn>(sim, kSimResetName);
  const auto queue = support::ResolveExport<SimQueueMessageFn>(sim, kSimQueueMessageName);
  const capi::TargetEntryPoints capi = support::ResolveEntryPoints(module);
  if (!reset || !queue || !support::ExportsEveryEntryPoint(capi)) return 1;
  reset();

  // 64 KiB readable above 4 GiB, then 64 KiB reserved only.
  auto* high =
      static_cast<char*>(VirtualAlloc(nullptr, 0x20000, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS));
  if (high == nullptr || VirtualAlloc(high, 0x10000, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    return 1;
  }
  const char* unreadable = high + 0x10000;
  std::strcpy(high, "Hello from above 4 GiB\r\n");
  // A page below 4 GiB, where a 32-bit Data value can point.
  char* low = nullptr;
  for (uintptr_t hint = 0x20000000; low == nullptr && hint < 0xF0000000; hint += 0x100000) {
    low = static_cast<char*>(VirtualAlloc(reinterpret_cast<void*>(hint), 0x1000,
                                          MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  }
  if (low == nullptr) return 1;
  std::strcpy(low, "Hello from below 4 GiB\r\n");

  uint32_t applId = 0;
  capi.CAPI_REGISTER(3072, 2, 7, 2048, &applId);
  const auto id = static_cast<uint16_t>(applId);
  const uint32_t ncci = 0x00010101;
  uint16_t number = 1;
  // Length, when given, in place of the message's own.
  auto send = [&](capi::Message message, uint16_t length = 0) {
    if (length != 0) static_cast<uint8_t*>(message.get())[0] = static_cast<uint8_t>(length);
    capi.CAPI_PUT_MESSAGE(applId, message.get());
  };
  auto receive = [&](const capi::Message& message) {
    queue(message.data());
    void* got = nullptr;
    capi.CAPI_GET_MESSAGE(applId, &got);
  };
  using capi::kDataB3;
  const uint16_t highLength = static_cast<uint16_t>(std::strlen(high));
  // Whole: Data 0, Data64 the block above 4 GiB; sent and received, with their answers.
  send(capi::Message(id, kDataB3, capi::kReq, number).Dword(ncci).DataB3(high, highLength, 1));
  receive(capi::Message(id, kDataB3, capi::kConf, number++).Dword(ncci).Word(1).Word(0));
  receive(capi::Message(id, kDataB3, capi::kInd, 100).Dword(ncci).DataB3(high, highLength, 2));
  send(capi::Message(id, kDataB3, capi::kResp, 100).Dword(ncci).Word(2));
  // Cut short inside Data64: 26 of its 30 bytes.
  send(capi::Message(id, kDataB3, capi::kReq, number).Dword(ncci).DataB3(high, highLength, 3), 26);
  // Without Data64: 22 bytes, the block addressed by Data below 4 GiB.
  send(capi::Message(id, kDataB3, capi::kReq, number++)
           .Dword(ncci)
           .DataB3(low, static_cast<uint16_t>(std::strlen(low)), 4, 0, capi::Abi::k32));
  // A block above 4 GiB that cannot be read, and one of no bytes.
  send(capi::Message(id, kDataB3, capi::kReq, number++).Dword(ncci).DataB3(unreadable, 16, 5));
  send(capi::Message(id, kDataB3, capi::kReq, number++).Dword(ncci).DataB3(high, 0, 6));
  capi.CAPI_RELEASE(applId);
  FreeLibrary(module);
  return 0;
}
