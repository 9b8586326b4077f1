// Byte strings as the protocol shows them, read back and shown again the module's way
// (decoder/value_renderings.h): letters, digits and blanks as they are, every other byte in
// hex, runs of those in angle brackets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace redact {

// The bytes that TEXT shows; none when it is no such rendering.
std::optional<std::string> ReadRendering(std::string_view text);

// BYTES as the module shows them.
std::string Render(std::string_view bytes);

}  // namespace redact
