// The parameter lines a message block has, by message name, from the decoder's
// own catalogue: the report tells from them a block that lost its last lines.
#pragma once

#include <string_view>

#include "tools/capi-report/reading/protocol_model.h"

namespace capi_report {

// True when the block ends before a parameter line that its message's layout
// has, without a note of the decoder that the message itself ended there.
// Blocks of messages outside the catalogue are never short.
bool MissesLines(const MessageRecord& message);

}  // namespace capi_report
