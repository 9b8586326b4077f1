// A small CAPI 2.0 application: asks about the installed CAPI, registers, listens
// on controller 1, accepts one incoming data call, answers the data block it
// receives, and clears down when the remote party hangs up. Built for 32-bit or for
// 64-bit Windows, it loads the CAPI library of its width.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "capi/entry_points.h"
#include "testing/support/capi_message.h"
#include "testing/support/resolve_exports.h"

namespace {

// The digits of a party number struct: after the type byte, and for a calling
// party also after the presentation byte.
std::string Digits(const uint8_t* number, std::size_t skip) {
  const std::size_t length = number[0];
  return length > skip
             ? std::string(reinterpret_cast<const char*>(number) + 1 + skip, length - skip)
             : std::string();
}

class Call {
 public:
  Call(const capi::TargetEntryPoints& capi, uint32_t applId) : capi_(capi), applId_(applId) {}

  bool Send(capi::Message message) {
    const uint32_t result = capi::CodeOf(capi_.CAPI_PUT_MESSAGE(applId_, message.get()));
    if (result != 0) std::printf("demo: CAPI_PUT_MESSAGE failed with 0x%04X\n", result);
    return result == 0;
  }

  bool Listen() {
    std::printf("demo: listening on controller 1\n");
    return Send(capi::Message(static_cast<uint16_t>(applId_), capi::kListen, capi::kReq, next_++)
                    .Dword(1)           // controller
                    .Dword(0)           // InfoMask
                    .Dword(0x1FFF03FF)  // CIPmask: every service
                    .Dword(0)
                    .Empty()
                    .Empty());
  }

  // True once the call has been cleared down in order.
  bool finished() const { return finished_; }

  // Handles one received message; false once the call is over or went wrong.
  bool Handle(const uint8_t* m) {
    using namespace capi;
    const uint16_t id = static_cast<uint16_t>(applId_);
    const uint16_t number = NumberOf(m);
    const uint32_t address = AddressOf(m);
    switch (CommandOf(m) << 8 | SubcommandOf(m)) {
      case kListen << 8 | kConf:
        std::printf("demo: LISTEN confirmed, Info 0x%04X\n", Word(m + 12));
        return Word(m + 12) == 0;
      case kConnect << 8 | kInd: {
        const uint8_t* called = m + 14;
        const uint8_t* calling = called + 1 + called[0];
        std::printf("demo: incoming call from %s to %s, accepting\n", Digits(calling, 2).c_str(),
                    Digits(called, 1).c_str());
        return Send(Message(id, kConnect, kResp, number)
                        .Dword(address)
                        .Word(0)  // Reject: accept the call
                        .Nested(Members()
                                    .Word(0)  // B1: 64 kbit/s with HDLC framing
                                    .Word(1)  // B2: transparent
                                    .Word(0)  // B3: transparent
                                    .Empty()
                                    .Empty()
                                    .Empty())
                        .Empty()
                        .Empty()
                        .Empty()
                        .Empty());
      }
      case kConnectActive << 8 | kInd:
        std::printf("demo: call connected\n");
        return Send(Message(id, kConnectActive, kResp, number).Dword(address));
      case kConnectB3 << 8 | kInd:
        return Send(Message(id, kConnectB3, kResp, number).Dword(address).Word(0).Empty());
      case kConnectB3Active << 8 | kInd:
        std::printf("demo: data connection up\n");
        return Send(Message(id, kConnectB3Active, kResp, number).Dword(address));
      case kDataB3 << 8 | kInd: {
        // A 64-bit process finds its data block at Data64 when the message carries it.
        const uint64_t at =
            kThisModule.MessageAbi == Abi::k64 && LengthOf(m) >= kData64At + kData64Size
                ? Qword(m + kData64At)
                : Dword(m + 12);
        const auto* data = reinterpret_cast<const char*>(static_cast<uintptr_t>(at));
        std::string text(data, Word(m + 16));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::printf("demo: received \"%s\", answering\n", text.c_str());
        if (!Send(Message(id, kDataB3, kResp, number).Dword(address).Word(Word(m + 18)))) {
          return false;
        }
        return Send(Message(id, kDataB3, kReq, next_++)
                        .Dword(address)
                        .DataB3(kAnswer, static_cast<uint16_t>(sizeof kAnswer - 1), 7));
      }
      case kDataB3 << 8 | kConf:
        std::printf("demo: answer delivered, Info 0x%04X\n", Word(m + 14));
        return true;
      case kDisconnectB3 << 8 | kInd:
        std::printf("demo: data connection cleared\n");
        return Send(Message(id, kDisconnectB3, kResp, number).Dword(address));
      case kDisconnect << 8 | kInd:
        std::printf("demo: call cleared, Reason 0x%04X\n", Word(m + 12));
        finished_ = Send(Message(id, kDisconnect, kResp, number).Dword(address));
        return false;
      default:
        std::printf("demo: unexpected message 0x%02X 0x%02X\n", CommandOf(m), SubcommandOf(m));
        return false;
    }
  }

 private:
  static constexpr char kAnswer[] = "Hello back\r\n";

  const capi::TargetEntryPoints& capi_;
  uint32_t applId_;
  uint16_t next_ = 1;
  bool finished_ = false;
};

int Run(const capi::TargetEntryPoints& capi) {
  std::printf("demo: CAPI_INSTALLED %s\n", capi::CodeOf(capi.CAPI_INSTALLED()) == 0 ? "yes" : "no");
  char manufacturer[64] = {};
  capi.CAPI_GET_MANUFACTURER(manufacturer);
  uint32_t version[4] = {};
  capi.CAPI_GET_VERSION(&version[0], &version[1], &version[2], &version[3]);
  char serial[8] = {};
  capi.CAPI_GET_SERIAL_NUMBER(serial);
  uint8_t profile[64] = {};
  capi.CAPI_GET_PROFILE(profile, 0);
  std::printf("demo: %.63s, CAPI %u.%u, serial %.7s, %u controller(s)\n", manufacturer, version[0],
              version[1], serial, capi::Word(profile));

  uint32_t applId = 0;
  const uint32_t registered = capi::CodeOf(capi.CAPI_REGISTER(3072, 2, 7, 2048, &applId));
  if (registered != 0) {
    std::printf("demo: CAPI_REGISTER failed with 0x%04X\n", registered);
    return 1;
  }
  std::printf("demo: registered as application %u\n", applId);

  Call call(capi, applId);
  bool going = call.Listen();
  int idle = 0;
  while (going && idle < 100) {
    capi.CAPI_WAIT_FOR_SIGNAL(applId);
    void* message = nullptr;
    const uint32_t result = capi::CodeOf(capi.CAPI_GET_MESSAGE(applId, &message));
    if (result == capi::kQueueEmpty) {
      ++idle;
      continue;
    }
    going = result == 0 && call.Handle(static_cast<const uint8_t*>(message));
  }
  capi.CAPI_RELEASE(applId);
  std::printf("demo: released application %u\n", applId);
  return call.finished() ? 0 : 1;
}

}  // namespace

int main() {
  const char* library = capi::kThisModule.LibraryName.data();
  HMODULE module = LoadLibraryA(library);
  if (module == nullptr) {
    std::fprintf(stderr, "demo: %s could not be loaded (error %lu)\n", library, GetLastError());
    return 1;
  }
  const capi::TargetEntryPoints capi = support::ResolveEntryPoints(module);
  const bool complete = support::ExportsEveryEntryPoint(capi);
  if (!complete) std::fprintf(stderr, "demo: %s lacks a CAPI entry point\n", library);
  const int status = complete ? Run(capi) : 1;
  FreeLibrary(module);
  return status;
}
