#include "tools/capi-report/model/call_states.h"

namespace capi_report {
namespace {

template <typename State>
bool In(State state, std::initializer_list<State> states) {
  for (State s : states) {
    if (s == state) return true;
  }
  return false;
}

}  // namespace

// The application's requests and responses are held to the state; CAPI's
// indications move it, and are refused only where the PLCI no longer exists;
// confirmations answer requests and change nothing here.
Step<PlciState> PlciStep(PlciState state, const StateInput& m) {
  using S = PlciState;
  const auto allowed = [&](bool allow, S next) { return Step<S>{allow, allow ? next : state}; };
  const bool unknown = state == S::Unknown;
  switch (m.Subcommand) {
    case capi::kReq:
      switch (m.Command) {
        case capi::kAlert:
          return allowed(unknown || state == S::Incoming, state);
        case capi::kConnectB3:
        case capi::kSelectBProtocol:
          return allowed(unknown || state == S::Active, state);
        case capi::kDisconnect:
          return allowed(!In(state, {S::Disconnected, S::Gone}), S::Clearing);
        case capi::kInfo:
        case capi::kFacility:
          return allowed(!In(state, {S::Disconnected, S::Gone}), state);
        default:
          return allowed(state != S::Gone, state);
      }
    case capi::kResp:
      switch (m.Command) {
        case capi::kConnect: {
          // After DISCONNECT_IND the answer came too late, which is no fault.
          const S answered = m.Reject.value_or(0) == 0 ? S::Answered : S::Rejected;
          return allowed(In(state, {S::Unknown, S::Incoming, S::Disconnected}),
                         state == S::Disconnected ? state : answered);
        }
        case capi::kDisconnect:
          return allowed(unknown || state == S::Disconnected, S::Gone);
        default:
          return allowed(state != S::Gone, state);
      }
    case capi::kInd:
      switch (m.Command) {
        case capi::kConnect:
          return {true, S::Incoming};  // a new call on a free PLCI
        case capi::kConnectActive:
          return allowed(state != S::Gone, S::Active);
        case capi::kDisconnect:
          return allowed(state != S::Gone, S::Disconnected);
        default:
          return allowed(state != S::Gone, state);
      }
    default:
      return {true, state};
  }
}

Step<NcciState> NcciStep(NcciState state, const StateInput& m) {
  using S = NcciState;
  const auto allowed = [&](bool allow, S next) { return Step<S>{allow, allow ? next : state}; };
  const bool unknown = state == S::Unknown;
  switch (m.Subcommand) {
    case capi::kReq:
      switch (m.Command) {
        case capi::kDataB3:
        case capi::kResetB3:
          return allowed(unknown || state == S::Active, state);
        case capi::kDisconnectB3:
          return allowed(!In(state, {S::Disconnected, S::Gone}), S::Clearing);
        default:
          return allowed(!In(state, {S::Disconnected, S::Gone}), state);
      }
    case capi::kResp:
      switch (m.Command) {
        case capi::kConnectB3: {
          const S answered = m.Reject.value_or(0) == 0 ? S::Pending : S::Rejected;
          return allowed(In(state, {S::Unknown, S::Incoming, S::Disconnected}),
                         state == S::Disconnected ? state : answered);
        }
        case capi::kDisconnectB3:
          return allowed(unknown || state == S::Disconnected, S::Gone);
        default:
          return allowed(state != S::Gone, state);
      }
    case capi::kInd:
      switch (m.Command) {
        case capi::kConnectB3:
          return {true, S::Incoming};
        case capi::kConnectB3Active:
          return allowed(state != S::Gone, S::Active);
        case capi::kDisconnectB3:
          return allowed(state != S::Gone, S::Disconnected);
        default:
          return allowed(state != S::Gone, state);
      }
    case capi::kConf:
      // CONNECT_B3_CONF names the NCCI that CONNECT_B3_REQ asked for.
      if (m.Command == capi::kConnectB3) return {true, S::Pending};
      return {true, state};
    default:
      return {true, state};
  }
}

std::string_view PlciStateText(PlciState state) {
  switch (state) {
    case PlciState::Unknown:
      return "is in a state the protocol does not show";
    case PlciState::Outgoing:
      return "is being set up";
    case PlciState::Incoming:
      return "rings, not answered yet";
    case PlciState::Answered:
      return "waits for CONNECT_ACTIVE_IND";
    case PlciState::Rejected:
      return "was rejected";
    case PlciState::Active:
      return "is connected";
    case PlciState::Clearing:
      return "is being cleared";
    case PlciState::Disconnected:
      return "is disconnected";
    case PlciState::Gone:
      return "no longer exists";
  }
  return "";
}

std::string_view NcciStateText(NcciState state) {
  switch (state) {
    case NcciState::Unknown:
      return "is in a state the protocol does not show";
    case NcciState::Incoming:
      return "is not active, CONNECT_B3_IND not answered yet";
    case NcciState::Pending:
      return "waits for CONNECT_B3_ACTIVE_IND";
    case NcciState::Rejected:
      return "was rejected";
    case NcciState::Active:
      return "is active";
    case NcciState::Clearing:
      return "is being cleared";
    case NcciState::Disconnected:
      return "is disconnected";
    case NcciState::Gone:
      return "no longer exists";
  }
  return "";
}

}  // namespace capi_report
