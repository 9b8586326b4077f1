// What the parameters of a message block say, read out from the bytes the protocol
// shows: the party numbers and subaddresses, BC, LLC and HLC, the B protocols'
// configurations, NCPI, INFO_IND's InfoNumber and InfoElement, and FACILITY's
// selector and parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capi-report/reading/protocol_model.h"

namespace capi_report {

struct Readout {
  uint32_t Param = 0;  // index into the message's Params
  std::string Text;
};

// The B protocols that a message chooses with its BProtocol (CONNECT_REQ,
// CONNECT_RESP, SELECT_B_PROTOCOL_REQ); a BProtocol of "default" chooses 0, 0, 0.
struct BProtocols {
  uint32_t B1 = 0, B2 = 0, B3 = 0;
};
std::optional<BProtocols> BProtocolsOf(const MessageRecord& message);

// The readouts of the message's parameters, in their order; `b3Protocol` is the
// one its connection chose, for its NCPI.
std::vector<Readout> ReadOut(const MessageRecord& message, std::optional<uint32_t> b3Protocol);

}  // namespace capi_report
