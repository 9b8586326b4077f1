// Byte strings as message blocks show them, read back: "<81>5550100" is the byte
// 0x81 and the digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/text_builder.h"

namespace capi_report {

// The bytes that the rendering shows, or none when it is no such rendering.
std::optional<std::string> BytesOf(std::string_view rendering);

// Collects what a text builder hands on.
class StringSink : public protocol::TextSink {
 public:
  void Take(const char* text, std::size_t length) override { text_.append(text, length); }
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

// Bytes rendered as message blocks show them: "<81>5550100".
std::string Rendering(std::string_view bytes);

// Bytes as text: printable ASCII as it is, every other byte as "<xx>".
std::string PrintableText(std::string_view bytes);

// The digits of a CalledPartyNumber or CallingPartyNumber value: the number
// without its leading type octet (and the calling number's presentation octet);
// other bytes than printable ASCII as "<xx>". Empty for "default".
std::string PartyDigits(std::string_view rendering, bool calling);

}  // namespace capi_report
