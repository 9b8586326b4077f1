// A protocol with what identifies the callers and what they said or sent taken out, as its
// lines come: party numbers and subaddresses get stand-ins (the same number the same one
// throughout a collection, its length, type and plan kept), keypad entries, DTMF digits and
// display texts are masked, user-user data and data blocks become as many placeholder bytes,
// and numbers inside the facility, NCPI and B3 configuration structs and unknown information
// elements get stand-ins. Everything else stays as written, so that the redacted protocol is
// one that capi-report reads with the same calls, pairs and problems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/redact/stand_ins.h"

namespace redact {

class ProtocolRedaction {
 public:
  // STANDINS are shared by every protocol of one collection.
  explicit ProtocolRedaction(StandIns& standIns) : standIns_(standIns) {}

  // Appends the redacted form of TEXT, the next piece of a protocol, to OUT; a line may go on
  // from one piece into the next.
  void Add(std::string_view text, std::string& out);
  // The protocol has ended: appends its last line when no line end closed it.
  void Finish(std::string& out);

  // Longer lines than any the module writes are not read: every letter and digit in them
  // becomes a placeholder.
  static constexpr std::size_t kLongestLine = 1 << 20;

 private:
  void Line(std::string_view line, std::string& out);

  StandIns& standIns_;
  std::string pending_;    // the start of a line that has not ended yet
  bool overlong_ = false;  // the line going on is longer than kLongestLine
  // What the lines before told of the message block going on.
  std::optional<uint32_t> selector_;
  std::optional<uint32_t> infoNumber_;
};

// Redacts a whole protocol held in TEXT.
std::string RedactProtocol(std::string_view text, StandIns& standIns);

}  // namespace redact
