#include "tools/capi-report/model/call_outcome.h"

#include <cstdio>

#include "tools/capi-report/model/capi_values.h"
#include "tools/capi-report/number_text.h"

namespace capi_report {
namespace {

std::string ReasonPart(std::string_view name, uint32_t reason) {
  return WithMeaning(std::string(name) + " " + Hex4(reason), ReasonText(reason));
}

// The ISDN cause of a Reason, or 0.
uint32_t CauseOf(uint32_t reason) {
  return (reason & 0xFF00) == 0x3400 ? reason & 0x7F : 0;
}

constexpr uint32_t kUserBusy = 17, kNoUserResponding = 18, kNoAnswer = 19, kCallRejected = 21;

}  // namespace

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Open:
      return "open";
    case Outcome::Cleared:
      return "cleared";
    case Outcome::Rejected:
      return "rejected";
    case Outcome::Busy:
      return "busy";
    case Outcome::NoAnswer:
      return "no-answer";
    case Outcome::Taken:
      return "taken";
    case Outcome::Failed:
      return "failed";
    case Outcome::CutOff:
      return "cut-off";
  }
  return "";
}

CallOutcome OutcomeOf(const CallFacts& call) {
  if (call.ConfInfo && *call.ConfInfo > 0xFF) {
    return {Outcome::Failed,
            WithMeaning("failed: Info " + Hex4(*call.ConfInfo), InfoText(*call.ConfInfo))};
  }
  if (call.Outgoing && !call.Confirmed) return {Outcome::Failed, "failed: no CONNECT_CONF"};
  if (call.Reject && *call.Reject != 0) {
    const std::string reject =
        WithMeaning("Reject " + HexNumber(*call.Reject), RejectText(*call.Reject));
    return {Outcome::Rejected,
            (*call.Reject == 1 ? "ignored by the application: " : "rejected by the application: ") +
                reject};
  }
  if (!call.Reason) {
    if (call.ReasonB3)
      return {Outcome::CutOff, "cut off: " + ReasonPart("Reason_B3", *call.ReasonB3)};
    return {Outcome::Open, std::string(call.OpenText)};
  }
  const uint32_t reason = *call.Reason;
  const std::string part = ReasonPart("Reason", reason);
  if (reason == kTakenByAnother) return {Outcome::Taken, "taken by another application: " + part};
  if (call.Incoming && !call.Accepted && !call.Connected) {
    return {Outcome::NoAnswer, NormalClearing(reason)
                                   ? "no answer: the caller hung up while it rang, " + part
                                   : "no answer: " + part};
  }
  if (call.OwnClearing) return {Outcome::Cleared, "cleared by the application: " + part};
  if (!call.Connected) {
    switch (CauseOf(reason)) {
      case kUserBusy:
        return {Outcome::Busy, "busy: " + part};
      case kNoUserResponding:
      case kNoAnswer:
        return {Outcome::NoAnswer, "no answer: " + part};
      case kCallRejected:
        return {Outcome::Rejected, "rejected by the called party: " + part};
      default:
        break;
    }
    if (NormalClearing(reason)) return {Outcome::Cleared, "cleared: " + part};
    return {Outcome::Failed, "failed: " + part};
  }
  if (!NormalClearing(reason)) return {Outcome::CutOff, "cut off: " + part};
  if (call.ReasonB3)
    return {Outcome::CutOff, "cut off: " + ReasonPart("Reason_B3", *call.ReasonB3)};
  return {Outcome::Cleared, "cleared: " + part};
}

Clearing JudgeClearing(PlciState before, uint32_t reason) {
  if (NormalClearing(reason) || reason == kTakenByAnother) return Clearing::Expected;
  switch (before) {
    case PlciState::Incoming:  // the caller hung up, or the network gave up, while it rang
    case PlciState::Rejected:
    case PlciState::Clearing:
      return Clearing::Expected;
    case PlciState::Outgoing:
      switch (CauseOf(reason)) {
        case kUserBusy:
        case kNoUserResponding:
        case kNoAnswer:
        case kCallRejected:
          return Clearing::Remote;
        default:
          return Clearing::Fault;
      }
    default:
      return Clearing::Fault;
  }
}

Clearing JudgeB3Clearing(NcciState before, PlciState plci, uint32_t reasonB3) {
  if (NormalClearingB3(reasonB3)) return Clearing::Expected;
  if (before == NcciState::Clearing || before == NcciState::Rejected ||
      plci == PlciState::Clearing || plci == PlciState::Disconnected) {
    return Clearing::Expected;
  }
  return Clearing::Fault;
}

}  // namespace capi_report
