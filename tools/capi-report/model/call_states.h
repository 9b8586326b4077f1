// The states that CAPI 2.0 gives a PLCI (a call) and an NCCI (its logical
// connection), as one application sees them, and what each message does to them:
// the messages a state allows and the state that follows. A state whose start the
// protocol does not show is Unknown and allows everything.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "capi/message.h"

namespace capi_report {

enum class PlciState : uint8_t {
  Unknown,
  Outgoing,      // CONNECT_CONF gave the PLCI: the call is being set up
  Incoming,      // CONNECT_IND: it rings
  Answered,      // CONNECT_RESP accepted it; CONNECT_ACTIVE_IND is to come
  Rejected,      // CONNECT_RESP rejected or ignored it
  Active,        // CONNECT_ACTIVE_IND
  Clearing,      // the application's DISCONNECT_REQ
  Disconnected,  // DISCONNECT_IND: DISCONNECT_RESP is all that is left
  Gone,          // DISCONNECT_RESP: the PLCI is free
};

enum class NcciState : uint8_t {
  Unknown,
  Incoming,  // CONNECT_B3_IND
  Pending,   // CONNECT_B3_CONF or an accepting CONNECT_B3_RESP; CONNECT_B3_ACTIVE_IND is to come
  Rejected,  // CONNECT_B3_RESP rejected it
  Active,    // CONNECT_B3_ACTIVE_IND
  Clearing,  // the application's DISCONNECT_B3_REQ
  Disconnected,  // DISCONNECT_B3_IND
  Gone,          // DISCONNECT_B3_RESP
};

// A message as the state machines read it.
struct StateInput {
  uint8_t Command = 0;
  uint8_t Subcommand = 0;
  std::optional<uint32_t> Reject;  // of CONNECT_RESP and CONNECT_B3_RESP
};

template <typename State>
struct Step {
  bool Allowed = true;
  State Next;
};

// What a message addressed to the PLCI (not to one of its NCCIs) does to it.
Step<PlciState> PlciStep(PlciState state, const StateInput& message);
// What a message addressed to the NCCI does to it.
Step<NcciState> NcciStep(NcciState state, const StateInput& message);

// How the state stands, for a message it does not allow: "is being set up".
std::string_view PlciStateText(PlciState state);
std::string_view NcciStateText(NcciState state);

}  // namespace capi_report
