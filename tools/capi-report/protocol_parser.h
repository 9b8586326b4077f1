// Reads the text of a protocol file into records. Never fails: a line that fits
// no record is kept in Protocol::Unparsed with its line number.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tools/capi-report/protocol_model.h"

namespace capi_report {

// Called now and then with the bytes read so far and the whole size.
using ParseProgress = std::function<void(std::size_t done, std::size_t total)>;

// Accepts CR LF and LF line ends, records of several writers one after the other,
// a last record cut short and foreign text between records.
Protocol ParseProtocol(std::string text, const ParseProgress& progress = {});

}  // namespace capi_report
