#include "testing/sim_capi/sim_demo.h"

#include <cstring>

#include "testing/support/capi_message.h"

namespace {

constexpr uint32_t kController = 1;
constexpr uint32_t kPlci = 0x0101;    // controller 1, PLCI 1
constexpr uint32_t kNcci = 0x010101;  // NCCI 1 on that PLCI
constexpr uint16_t kNormalClearing = 0x3490;

// The data block that the remote party sends; it stays where it is, as the
// address in DATA_B3_IND demands.
const char kGreeting[] = "Hello from the simulated line\r\n";

void Queue(std::deque<SimBytes>& queue, const capi::Message& m) {
  queue.emplace_back(m.data(), m.data() + m.size());
}

}  // namespace

void SimDemoCall::Sent(const uint8_t* message, std::deque<SimBytes>& queue) {
  using namespace capi;
  const uint16_t number = NumberOf(message);
  const uint8_t command = CommandOf(message);
  const uint8_t subcommand = SubcommandOf(message);
  if (subcommand == kReq && command == kListen) {
    applId_ = ApplIdOf(message);
    Queue(queue, Message(applId_, kListen, kConf, number).Dword(kController).Word(0));
    // The line rings: digital data call from 0301234567 to 5550100.
    Queue(queue, Message(applId_, kConnect, kInd, NextNumber())
                     .Dword(kPlci)
                     .Word(2)  // CIP: unrestricted digital information
                     .Struct("\x81"
                             "5550100")
                     .Struct("\x01\x80"
                             "0301234567")
                     .Empty()
                     .Empty()
                     .Struct("\x88\x90")  // BC: unrestricted digital, 64 kbit/s
                     .Empty()
                     .Empty()
                     .Nested(Members().Empty().Empty().Struct("call me back").Empty()));
  } else if (subcommand == kResp && command == kConnect) {
    if (Word(message + 12) == 0) {  // accepted
      Queue(queue, Message(applId_, kConnectActive, kInd, NextNumber())
                       .Dword(kPlci)
                       .Struct("\x81"
                               "5550100")
                       .Empty()
                       .Empty());
    }
  } else if (subcommand == kResp && command == kConnectActive) {
    Queue(queue, Message(applId_, kConnectB3, kInd, NextNumber()).Dword(kNcci).Empty());
  } else if (subcommand == kResp && command == kConnectB3) {
    Queue(queue, Message(applId_, kConnectB3Active, kInd, NextNumber()).Dword(kNcci).Empty());
  } else if (subcommand == kResp && command == kConnectB3Active) {
    Queue(queue, Message(applId_, kDataB3, kInd, NextNumber())
                     .Dword(kNcci)
                     .DataB3(kGreeting, static_cast<uint16_t>(std::strlen(kGreeting)), 1));
  } else if (subcommand == kReq && command == kDataB3) {
    Queue(queue, Message(applId_, kDataB3, kConf, number)
                     .Dword(AddressOf(message))
                     .Word(Word(message + 18))  // the request's DataHandle
                     .Word(0));
  } else if (subcommand == kResp && command == kDisconnectB3) {
    Queue(queue,
          Message(applId_, kDisconnect, kInd, NextNumber()).Dword(kPlci).Word(kNormalClearing));
  }
}

void SimDemoCall::Received(const uint8_t* message, std::deque<SimBytes>& queue) {
  using namespace capi;
  // The echo has arrived: the remote party clears the B3 connection.
  if (CommandOf(message) == kDataB3 && SubcommandOf(message) == kConf) {
    Queue(queue, Message(applId_, kDisconnectB3, kInd, NextNumber()).Dword(kNcci).Word(0).Empty());
  }
}
