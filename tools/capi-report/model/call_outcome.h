// What a call came to, in the words of the call list, and how its clearing is to
// be judged: the expected end of what the application did, an outcome of the
// other side, or a fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/capi-report/model/call_states.h"

namespace capi_report {

// The Reason of DISCONNECT_IND when CAPI gave the call to another application.
inline constexpr uint32_t kTakenByAnother = 0x3304;

enum class Outcome : uint8_t {
  Open,      // not cleared in its run
  Cleared,   // a normal clearing
  Rejected,  // the application, or the called party, rejected the call
  Busy,      // the called party was busy
  NoAnswer,  // no one answered, or the caller hung up while it rang
  Taken,     // another application took the call
  Failed,    // no PLCI, or not connected for another reason
  CutOff,    // connected, then ended by a fault
};

// "open", "cleared", "rejected", "busy", "no-answer", "taken", "failed", "cut-off".
std::string_view OutcomeName(Outcome outcome);

// What the messages of a call told.
struct CallFacts {
  bool Outgoing = false;
  bool Incoming = false;
  bool Confirmed = false;            // CONNECT_CONF came
  bool Accepted = false;             // CONNECT_RESP with Reject 0
  bool Connected = false;            // CONNECT_ACTIVE_IND came
  bool OwnClearing = false;          // the application's DISCONNECT_REQ came before DISCONNECT_IND
  std::optional<uint32_t> ConfInfo;  // of CONNECT_CONF
  std::optional<uint32_t> Reject;    // of CONNECT_RESP
  std::optional<uint32_t> Reason;    // of DISCONNECT_IND
  std::optional<uint32_t> ReasonB3;  // of a DISCONNECT_B3_IND that was a fault
  std::string_view OpenText;         // how it stands while not cleared
};

struct CallOutcome {
  Outcome Result = Outcome::Open;
  std::string Text;  // "busy: Reason 0x3491 (ISDN cause 17: User busy)", ...
};
CallOutcome OutcomeOf(const CallFacts& call);

enum class Clearing : uint8_t {
  Expected,  // what the application asked for, or a call it had not taken yet
  Remote,    // busy, no answer or rejected by the called party: no fault of anyone here
  Fault,
};
// A DISCONNECT_IND with its Reason, on a PLCI in the state it had before.
Clearing JudgeClearing(PlciState before, uint32_t reason);
// A DISCONNECT_B3_IND with its Reason_B3, on an NCCI and its PLCI in their states.
Clearing JudgeB3Clearing(NcciState before, PlciState plci, uint32_t reasonB3);

}  // namespace capi_report
