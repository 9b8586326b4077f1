// A CAPI 2.0 application that goes wrong in the ways applications do, for a
// protocol that the module itself writes: it runs through CAPI2032.DLL with the
// simulated C2032ORG.DLL in scripted mode and hands itself the library's side of
// each exchange. make_fault_protocol.sh runs it twice under Wine, the second time
// with "again": the protocol then holds two runs.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/sim_capi/sim_capi.h"
#include "testing/support/capi_message.h"
#include "testing/support/resolve_exports.h"

namespace {

using capi::Members;
using capi::Message;

constexpr uint8_t kInfo = 0x08;
constexpr uint8_t kUnknownCommand = 0x14;
constexpr uint32_t kController = 1;

// The export NAME of MODULE; the run ends when there is none.
template <typename Fn>
Fn Resolve(HMODULE module, const char* name) {
  const Fn function = support::ResolveExport<Fn>(module, name);
  if (function == nullptr) {
    std::fprintf(stderr, "fault_app: %s is missing\n", name);
    std::exit(1);
  }
  return function;
}

class App {
 public:
  explicit App(HMODULE module) : capi_(support::ResolveEntryPoints(module)) {
    if (!support::ExportsEveryEntryPoint(capi_)) {
      std::fprintf(stderr, "fault_app: CAPI2032.DLL lacks a CAPI entry point\n");
      std::exit(1);
    }
    HMODULE sim = GetModuleHandleA("C2032ORG.DLL");
    script_ = Resolve<SimResetFn>(sim, kSimResetName)();
    queue_ = Resolve<SimQueueMessageFn>(sim, kSimQueueMessageName);
  }

  // CAPI_REGISTER with the ApplID and result the library is to give.
  uint32_t Register(uint32_t applId, uint32_t result, uint32_t maxBDataBlocks) {
    script_->ApplID = applId;
    script_->FillApplID = 1;
    script_->Result[capi::Entry::CAPI_REGISTER] = result;
    uint32_t got = 0;
    capi_.CAPI_REGISTER(3072, 2, maxBDataBlocks, 2048, &got);
    script_->Result[capi::Entry::CAPI_REGISTER] = 0;
    applId_ = static_cast<uint16_t>(got);
    return got;
  }

  void Release(uint32_t applId, uint32_t result) {
    script_->Result[capi::Entry::CAPI_RELEASE] = result;
    capi_.CAPI_RELEASE(applId);
    script_->Result[capi::Entry::CAPI_RELEASE] = 0;
  }

  // What the application sends.
  void Send(Message message) { capi_.CAPI_PUT_MESSAGE(applId_, message.get()); }
  // What CAPI hands the application: queued, then fetched.
  void Receive(const Message& message) {
    queue_(message.data());
    void* got = nullptr;
    capi_.CAPI_GET_MESSAGE(applId_, &got);
  }

  // Message numbers: the application's own, and those CAPI gives indications.
  uint16_t Next() { return number_++; }
  uint16_t NextIndication() { return indication_++; }
  uint16_t Id() const { return applId_; }

 private:
  const capi::TargetEntryPoints capi_;
  SimScript* script_ = nullptr;
  SimQueueMessageFn queue_ = nullptr;
  uint16_t applId_ = 0;
  uint16_t number_ = 1;
  uint16_t indication_ = 0x8001;
};

Message BProtocol(Message message) {
  return message.Nested(Members().Word(0).Word(1).Word(0).Empty().Empty().Empty());
}

Message ConnectInd(uint16_t applId, uint16_t number, uint32_t plci, std::string_view calling) {
  return Message(applId, capi::kConnect, capi::kInd, number)
      .Dword(plci)
      .Word(16)  // CIP: telephony
      .Struct(
          "\x81"
          "5550100")
      .Struct(std::string("\x01\x80", 2) + std::string(calling))
      .Empty()
      .Empty()
      .Struct("\x80\x90\xa3")  // BC: speech
      .Empty()
      .Empty()
      .Empty();
}

Message ConnectResp(uint16_t applId, uint16_t number, uint32_t plci, uint16_t reject) {
  return BProtocol(Message(applId, capi::kConnect, capi::kResp, number).Dword(plci).Word(reject))
      .Empty()
      .Empty()
      .Empty()
      .Empty();
}

void Disconnect(App& app, uint32_t plci, uint16_t reason) {
  const uint16_t number = app.NextIndication();
  app.Receive(Message(app.Id(), capi::kDisconnect, capi::kInd, number).Dword(plci).Word(reason));
  app.Send(Message(app.Id(), capi::kDisconnect, capi::kResp, number).Dword(plci));
}

// An outgoing call for which CAPI has no PLCI.
void NoPlci(App& app) {
  const uint16_t number = app.Next();
  app.Send(BProtocol(Message(app.Id(), capi::kConnect, capi::kReq, number)
                         .Dword(kController)
                         .Word(16)
                         .Struct("\x80"
                                 "0301234567")
                         .Empty()
                         .Empty()
                         .Empty())
               .Empty()
               .Empty()
               .Empty()
               .Empty());
  app.Receive(
      Message(app.Id(), capi::kConnect, capi::kConf, number).Dword(kController).Word(0x2003));
}

// An incoming call that the application turns down as busy.
void Busy(App& app, uint32_t plci) {
  const uint16_t number = app.NextIndication();
  app.Receive(ConnectInd(app.Id(), number, plci, "0307654321"));
  app.Send(ConnectResp(app.Id(), number, plci, 3));
  Disconnect(app, plci, 0x3491);
}

// An incoming data call: connected, data both ways, one block refused, then the
// line breaks.
void DataCall(App& app, uint32_t plci, bool lateAnswer) {
  const uint32_t ncci = 0x10000 | plci;
  const uint16_t id = app.Id();
  uint16_t number = app.NextIndication();
  app.Receive(ConnectInd(id, number, plci, "0301234567"));
  if (lateAnswer) Sleep(4300);  // longer than the network waits for an answer
  app.Send(ConnectResp(id, number, plci, 0));
  number = app.NextIndication();
  app.Receive(Message(id, capi::kConnectActive, capi::kInd, number)
                  .Dword(plci)
                  .Struct("\x81"
                          "5550100")
                  .Empty()
                  .Empty());
  app.Send(Message(id, capi::kConnectActive, capi::kResp, number).Dword(plci));
  number = app.NextIndication();
  app.Receive(Message(id, capi::kConnectB3, capi::kInd, number).Dword(ncci).Empty());
  app.Send(Message(id, capi::kConnectB3, capi::kResp, number).Dword(ncci).Word(0).Empty());
  number = app.NextIndication();
  app.Receive(Message(id, capi::kConnectB3Active, capi::kInd, number).Dword(ncci).Empty());
  app.Send(Message(id, capi::kConnectB3Active, capi::kResp, number).Dword(ncci));
  static const char kBlock[] = "a block of data\r\n";
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kBlock));
  for (uint16_t handle = 1; handle <= 6; ++handle) {
    number = app.NextIndication();
    app.Receive(Message(id, capi::kDataB3, capi::kInd, number)
                    .Dword(ncci)
                    .Dword(address)
                    .Word(sizeof kBlock - 1)
                    .Word(handle)
                    .Word(0));
    app.Send(Message(id, capi::kDataB3, capi::kResp, number).Dword(ncci).Word(handle));
  }
  // Three blocks sent at once; the last is refused.
  uint16_t sent[3];
  for (uint16_t& request : sent) {
    request = app.Next();
    app.Send(Message(id, capi::kDataB3, capi::kReq, request)
                 .Dword(ncci)
                 .Dword(address)
                 .Word(sizeof kBlock - 1)
                 .Word(request)
                 .Word(0));
  }
  for (uint16_t request : sent) {
    app.Receive(Message(id, capi::kDataB3, capi::kConf, request)
                    .Dword(ncci)
                    .Word(request)
                    .Word(request == sent[2] ? 0x300C : 0));
  }
  number = app.NextIndication();
  app.Receive(
      Message(id, capi::kDisconnectB3, capi::kInd, number).Dword(ncci).Word(0x3301).Empty());
  app.Send(Message(id, capi::kDisconnectB3, capi::kResp, number).Dword(ncci));
  Disconnect(app, plci, 0x34A2);
}

// An application that answers nothing: a call rings unanswered, an INFO_IND
// waits, a message of no known kind arrives.
void Unanswered(App& app, uint32_t plci) {
  app.Receive(ConnectInd(app.Id(), app.NextIndication(), plci, "0309999999"));
  app.Receive(Message(app.Id(), kInfo, capi::kInd, app.NextIndication())
                  .Dword(plci)
                  .Word(0x0028)  // InfoNumber: display
                  .Struct("hello"));
  app.Receive(Message(app.Id(), kUnknownCommand, capi::kConf, app.Next()).Word(7).Struct("ab"));
}

}  // namespace

int main(int argc, char** argv) {
  const bool again = argc > 1 && std::strcmp(argv[1], "again") == 0;
  HMODULE module = LoadLibraryA("CAPI2032.DLL");
  if (module == nullptr) {
    std::fprintf(stderr, "fault_app: CAPI2032.DLL could not be loaded (error %lu)\n",
                 GetLastError());
    return 1;
  }
  {
    App app(module);
    app.Register(0, 0x1001, 7);  // too many applications: no ApplID
    const uint32_t applId = app.Register(1, 0, 2);
    const uint16_t listen = app.Next();
    app.Send(Message(app.Id(), capi::kListen, capi::kReq, listen)
                 .Dword(kController)
                 .Dword(0)
                 .Dword(0x1FFF03FF)
                 .Dword(0)
                 .Empty()
                 .Empty());
    app.Receive(Message(app.Id(), capi::kListen, capi::kConf, listen).Dword(kController).Word(0));
    if (again) {
      DataCall(app, 0x0101, false);
    } else {
      NoPlci(app);
      Busy(app, 0x0101);
      DataCall(app, 0x0201, true);
      Unanswered(app, 0x0301);
      app.Release(9, 0x1101);  // not an application
    }
    app.Release(applId, 0);
  }
  FreeLibrary(module);
  return 0;
}
