#include "tools/redact/value_redaction.h"

#include <optional>

#include "tools/redact/rendered_bytes.h"

namespace redact {
namespace {

constexpr char kPlaceholder = 'x';

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

bool Key(char c) {
  return c == '*' || c == '#';
}

bool BetweenDigits(char c) {
  return c == ' ' || c == '+' || c == '-' || c == '/' || c == '(' || c == ')';
}

// The positions that SELECTED picks get the stand-in of what stands there, in order.
template <typename Selected>
void ReplaceWithStandIn(std::string& bytes, std::size_t from, std::size_t to, Selected selected,
                        StandIns& standIns) {
  std::string picked;
  for (std::size_t i = from; i < to; ++i) {
    if (selected(bytes[i])) picked += bytes[i];
  }
  if (picked.empty()) return;
  const std::string& standIn = standIns.For(picked);
  std::size_t next = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (selected(bytes[i])) bytes[i] = standIn[next++];
  }
}

void RedactNumber(std::string& bytes, uint8_t most, StandIns& standIns) {
  std::size_t header = 1;
  while (header < most && header < bytes.size() &&
         (static_cast<uint8_t>(bytes[header - 1]) & 0x80) == 0) {
    ++header;
  }
  if (header >= bytes.size()) return;
  ReplaceWithStandIn(
      bytes, header, bytes.size(), [](char c) { return !Key(c); }, standIns);
}

void RedactKeys(std::string& bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (!Key(bytes[i])) bytes[i] = kPlaceholder;
  }
}

void RedactDigitRuns(std::string& bytes, StandIns& standIns) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!Digit(bytes[i])) {
      ++i;
      continue;
    }
    std::size_t end = i, digits = 0;
    while (end < bytes.size() && (Digit(bytes[end]) || BetweenDigits(bytes[end]))) {
      digits += Digit(bytes[end]);
      ++end;
    }
    if (digits >= 3) ReplaceWithStandIn(bytes, i, end, Digit, standIns);
    i = end;
  }
}

// Function, tone duration and gap duration (a word each), then the digits as a struct.
void RedactDtmfRequest(std::string& bytes) {
  constexpr std::size_t kDigitsAt = 6;
  if (bytes.size() <= kDigitsAt) return;
  std::size_t start = kDigitsAt + 1;
  std::size_t length = static_cast<uint8_t>(bytes[kDigitsAt]);
  if (length == 0xFF && bytes.size() >= kDigitsAt + 3) {
    start = kDigitsAt + 3;
    length = static_cast<uint8_t>(bytes[kDigitsAt + 1]) |
             static_cast<std::size_t>(static_cast<uint8_t>(bytes[kDigitsAt + 2])) << 8;
  }
  RedactKeys(bytes, start, start + length < bytes.size() ? start + length : bytes.size());
}

// "0x" and lower-case hex digits: how a Data line shows the block's address.
bool Address(std::string_view text) {
  if (text.size() < 3 || !text.starts_with("0x")) return false;
  for (char c : text.substr(2)) {
    if (!Digit(c) && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

}  // namespace

void MaskLettersAndDigits(std::string_view text, std::string& out) {
  for (char c : text) {
    const bool alphanumeric = Digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    out += alphanumeric ? kPlaceholder : c;
  }
}

void RedactBytes(std::string& bytes, Treatment treatment, StandIns& standIns) {
  switch (treatment.Is) {
    case Treatment::Keep:
      break;
    case Treatment::Number:
      RedactNumber(bytes, treatment.Header, standIns);
      break;
    case Treatment::Keys:
      RedactKeys(bytes, 0, bytes.size());
      break;
    case Treatment::Mask:
    case Treatment::DataBlock:
      bytes.assign(bytes.size(), kPlaceholder);
      break;
    case Treatment::DigitRuns:
      RedactDigitRuns(bytes, standIns);
      break;
    case Treatment::DtmfRequest:
      RedactDtmfRequest(bytes);
      break;
  }
}

std::string RedactValue(std::string_view value, Treatment treatment, StandIns& standIns) {
  if (treatment.Is == Treatment::Keep || value == "default") return std::string(value);
  if (treatment.Is == Treatment::DataBlock && Address(value)) return std::string(value);
  // The decoder's note comes last and begins with "[", which no rendering holds.
  const std::size_t note = value.find('[');
  std::string_view shown = value.substr(0, note);
  const std::string_view rest = note == std::string_view::npos ? "" : value.substr(note);
  const bool blankBefore = !rest.empty() && shown.ends_with(' ');
  if (blankBefore) shown.remove_suffix(1);
  std::optional<std::string> bytes = ReadRendering(shown);
  std::string redacted;
  if (bytes) {
    RedactBytes(*bytes, treatment, standIns);
    redacted = Render(*bytes);
  } else {
    MaskLettersAndDigits(shown, redacted);
  }
  if (blankBefore) redacted += ' ';
  redacted += rest;
  return redacted;
}

}  // namespace redact
