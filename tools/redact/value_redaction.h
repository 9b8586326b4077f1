// How the content of one value is redacted, and a value of a protocol line redacted: its
// bytes read from the rendering, changed, and shown again, with the decoder's notes ("default",
// "[cut: ...]", "[missing: ...]", "[unreadable: ...]") as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/redact/stand_ins.h"

namespace redact {

struct Treatment {
  enum Kind : uint8_t {
    Keep,
    // A party number or subaddress: its leading octets (type and plan, presentation and
    // screening, reason; each but the last without the extension bit 8, at most Header of
    // them) kept, the rest replaced by its stand-in, "*" and "#" kept where they stand.
    Number,
    Keys,         // keypad or DTMF digits: every byte but "*" and "#" becomes "x"
    Mask,         // every byte becomes "x": text and data of the users
    DigitRuns,    // content of its own layout: each run of three digits or more, with blanks,
                  // "+", "-", "/" and brackets between them, gets the stand-in of its digits
    DtmfRequest,  // FACILITY_REQ's DTMF parameter: function, tone and gap kept, the digits Keys
    DataBlock,    // Data or Data64: a dump is masked, an address ("0x1f3a") kept
  };
  Kind Is = Keep;
  uint8_t Header = 0;  // of a Number
};

// Redacts the bytes of a value in place; their number stays.
void RedactBytes(std::string& bytes, Treatment treatment, StandIns& standIns);

// Appends TEXT with every letter and digit replaced by a placeholder: text that is not as the
// module writes it.
void MaskLettersAndDigits(std::string_view text, std::string& out);

// VALUE as it follows "= " on a parameter's line, redacted.
std::string RedactValue(std::string_view value, Treatment treatment, StandIns& standIns);

}  // namespace redact
