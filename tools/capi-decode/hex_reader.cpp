#include "tools/capi-decode/hex_reader.h"

#include <algorithm>
#include <cstdio>

#include "capi/message.h"

namespace capi_decode {

const char* const kHexForms =
    "Each message in hex, on one line or over several, in any of these forms:\n"
    "  2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80 ...  bytes apart\n"
    "  2b0001000280010001000000020005803132333406008135...   bytes together\n"
    "  0x2b, 0x00, 0x01, 0x00, 0x02, 0x80, 0x01, 0x00, ...   with 0x, commas or both\n"
    "  0000: 2b 00 01 00 02 80 01 00 01 00 00 00 02 00 05 80  an offset on each line\n"
    "  00000000: 2b00 0100 0280 0100 0100 0000 0200 0580  +...............   (xxd)\n"
    "  00000000  2b 00 01 00 02 80 01 00  01 00 00 00 02 00 05 80  |+...............|\n"
    "                                                        (hexdump -C)\n"
    "A message's Length says where it ends: it goes on over the lines after it until it\n"
    "has that many bytes. A blank line or a new offset 0 starts the next one. \"|\" and hex\n"
    "after a message are the bytes of the data block it points to (--trace-data 2 shows\n"
    "them). Lines starting with # are comments.\n";

namespace {

constexpr std::size_t kHeader = 8;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsSeparator(char c) {
  return IsBlank(c) || c == ',';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AllHex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

std::string_view WithoutPrefix(std::string_view token) {
  if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    token.remove_prefix(2);
  }
  return token;
}

struct Token {
  std::size_t Begin;
  std::size_t End;
};

std::vector<Token> Tokens(std::string_view line, std::size_t begin, std::size_t end) {
  std::vector<Token> tokens;
  for (std::size_t at = begin; at < end;) {
    if (IsSeparator(line[at])) {
      ++at;
      continue;
    }
    std::size_t stop = at;
    while (stop < end && !IsSeparator(line[stop])) ++stop;
    tokens.push_back({at, stop});
    at = stop;
  }
  return tokens;
}

// The bytes of one token; else the column (from 0) and why not.
std::optional<std::pair<std::size_t, const char*>> TakeBytes(std::string_view line, Token token,
                                                             std::vector<uint8_t>& bytes) {
  const std::string_view text = line.substr(token.Begin, token.End - token.Begin);
  const std::string_view digits = WithoutPrefix(text);
  const std::size_t start = token.Begin + (text.size() - digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (HexDigit(digits[i]) < 0) return std::pair{start + i, "not hex"};
  }
  if (digits.size() != text.size()) {
    if (digits.empty() || digits.size() > 2) return std::pair{token.Begin, "0x takes one byte"};
    bytes.push_back(static_cast<uint8_t>(
        digits.size() == 1 ? HexDigit(digits[0]) : HexDigit(digits[0]) << 4 | HexDigit(digits[1])));
    return std::nullopt;
  }
  if (digits.size() % 2 != 0) return std::pair{token.Begin, "odd number of hex digits"};
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(HexDigit(digits[i]) << 4 | HexDigit(digits[i + 1])));
  }
  return std::nullopt;
}

struct ParsedLine {
  std::optional<uint64_t> Offset;
  bool OffsetOnly = false;  // hexdump's last line: the length of what it dumped
  std::vector<uint8_t> Bytes;
  unsigned Column = 1;  // of the first byte
  bool HasData = false;
  std::vector<uint8_t> Data;
  std::optional<HexError> Error;
};

// "0000:", "0x0010:" (4 digits or more), or 4 to 8 digits before shorter groups
// ("00000010  2b 00").
std::optional<uint64_t> OffsetOf(std::string_view first, const std::string_view* second) {
  std::string_view digits = first;
  const bool colon = digits.ends_with(':');
  if (colon) digits = WithoutPrefix(digits.substr(0, digits.size() - 1));
  if (!AllHex(digits) || digits.size() < 4 || digits.size() > 16) return std::nullopt;
  if (!colon) {
    if (digits.size() > 8 || second == nullptr) return std::nullopt;
    const std::string_view group = WithoutPrefix(*second);
    if (!AllHex(group) || group.size() >= digits.size()) return std::nullopt;
  }
  uint64_t value = 0;
  for (char c : digits) value = value << 4 | static_cast<uint64_t>(HexDigit(c));
  return value;
}

// After the bytes of a dump with offsets, two blanks or more and then one character per
// byte to the line's end (xxd, Wireshark, tcpdump -X), or those in bars (hexdump -C).
bool TextColumnFollows(std::string_view line, std::size_t bytesEnd, std::size_t bytes) {
  auto blanksUpTo = [&](std::size_t textStart) {
    return textStart >= bytesEnd + 2 &&
           line.substr(bytesEnd, textStart - bytesEnd).find_first_not_of(" \t") ==
               std::string_view::npos;
  };
  if (line.size() >= bytes && blanksUpTo(line.size() - bytes)) return true;
  const std::size_t last = line.find_last_not_of(" \t");
  return last != std::string_view::npos && line[last] == '|' && last >= bytes + 1 &&
         line[last - bytes - 1] == '|' && blanksUpTo(last - bytes - 1);
}

ParsedLine ParseLine(std::string_view line, unsigned number, bool inDump) {
  ParsedLine parsed;
  const std::size_t bar = line.find('|');
  std::vector<Token> tokens = Tokens(line, 0, std::min(bar, line.size()));
  auto text = [&](std::size_t i) {
    return line.substr(tokens[i].Begin, tokens[i].End - tokens[i].Begin);
  };
  std::size_t first = 0;
  if (!tokens.empty()) {
    const std::string_view second = tokens.size() > 1 ? text(1) : std::string_view();
    parsed.Offset = OffsetOf(text(0), tokens.size() > 1 ? &second : nullptr);
    if (parsed.Offset) {
      first = 1;
    } else if (inDump && tokens.size() == 1 && bar == std::string_view::npos && AllHex(text(0)) &&
               text(0).size() >= 4 && text(0).size() <= 8) {
      parsed.OffsetOnly = true;
      return parsed;
    }
  }
  // After a message's bytes a bar starts its data block; a dump's line has none, and its
  // text column may hold bars.
  if (parsed.Offset) {
    tokens = Tokens(line, 0, line.size());
  } else {
    parsed.HasData = bar != std::string_view::npos;
  }
  auto fail = [&](std::size_t column, const char* reason) {
    parsed.Error = HexError{number, static_cast<unsigned>(column + 1), reason};
    return parsed;
  };
  if (first < tokens.size()) parsed.Column = static_cast<unsigned>(tokens[first].Begin + 1);
  for (std::size_t i = first; i < tokens.size(); ++i) {
    if (parsed.Offset && i > first &&
        TextColumnFollows(line, tokens[i - 1].End, parsed.Bytes.size())) {
      break;
    }
    if (const auto bad = TakeBytes(line, tokens[i], parsed.Bytes))
      return fail(bad->first, bad->second);
  }
  if (parsed.HasData) {
    for (const Token& token : Tokens(line, bar + 1, line.size())) {
      if (const auto bad = TakeBytes(line, token, parsed.Data))
        return fail(bad->first, bad->second);
    }
  }
  return parsed;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

void HexReader::Add(std::string_view text, std::vector<HexMessage>& messages,
                    std::vector<HexError>& errors) {
  ++line_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    End(messages, errors);
    dump_ = false;
    return;
  }
  if (text[first] == '#') return;
  if (dump_ && text[first] == '*' &&
      text.find_first_not_of(" \t", first + 1) == std::string_view::npos) {
    repeat_ = true;
    return;
  }
  ParsedLine parsed = ParseLine(text, line_, dump_);
  if (parsed.Error) return Fail(*parsed.Error, errors);
  if (parsed.OffsetOnly) {
    End(messages, errors);
    dump_ = false;
    return;
  }
  if (parsed.Offset) {
    const uint64_t offset = *parsed.Offset;
    const bool follows =
        offset == position_ || (repeat_ && !lastLine_.empty() && offset > position_ &&
                                (offset - position_) % lastLine_.size() == 0);
    if (offset == 0) {
      End(messages, errors);
    } else if (dump_ && !follows) {
      const uint64_t expected = position_;
      position_ = offset + parsed.Bytes.size();
      return Fail({line_, static_cast<unsigned>(first + 1),
                   "offset " + Hex(offset) + " where " + Hex(expected) + " was expected"},
                  errors);
    } else if (dump_ && repeat_) {
      for (uint64_t at = position_; at < offset && pending_ && !skipping_; at += lastLine_.size()) {
        Take(lastLine_, messages);
      }
    }
    dump_ = true;
    repeat_ = false;
    position_ = offset + parsed.Bytes.size();
    lastLine_ = parsed.Bytes;
    if (skipping_) return;
  } else {
    dump_ = false;
    skipping_ = false;
  }
  if (!pending_) {
    if (!dump_ && parsed.Bytes.size() < kHeader) {
      return Fail({line_, parsed.Column, "fewer than 8 bytes"}, errors);
    }
    if (parsed.Bytes.empty() && !parsed.HasData) return;
    pending_ = Pending{{}, line_, parsed.Column};
  }
  if (parsed.HasData) {
    pending_->Message.HasData = true;
    pending_->Message.Data = std::move(parsed.Data);
  }
  Take(parsed.Bytes, messages);
  if (pending_ && parsed.HasData) End(messages, errors);
}

void HexReader::Finish(std::vector<HexMessage>& messages, std::vector<HexError>& errors) {
  End(messages, errors);
}

void HexReader::Take(const std::vector<uint8_t>& bytes, std::vector<HexMessage>& messages) {
  std::vector<uint8_t>& gathered = pending_->Message.Bytes;
  gathered.insert(gathered.end(), bytes.begin(), bytes.end());
  if (gathered.size() < kHeader || gathered.size() < capi::LengthOf(gathered.data())) return;
  messages.push_back(std::move(pending_->Message));
  pending_.reset();
  skipping_ = dump_;
}

void HexReader::End(std::vector<HexMessage>& messages, std::vector<HexError>& errors) {
  skipping_ = false;
  if (!pending_) return;
  if (pending_->Message.Bytes.size() < kHeader) {
    errors.push_back({pending_->Line, pending_->Column, "fewer than 8 bytes"});
  } else {
    messages.push_back(std::move(pending_->Message));
  }
  pending_.reset();
}

void HexReader::Fail(HexError error, std::vector<HexError>& errors) {
  errors.push_back(std::move(error));
  pending_.reset();
  skipping_ = dump_;
}

}  // namespace capi_decode
