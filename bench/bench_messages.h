// The messages that the figures trace.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/support/capi_message.h"

// One connection's exchange: CONNECT_REQ and CONNECT_IND with filled structs,
// CONNECT_B3_IND, DATA_B3_IND (its data at `data`), and the CONF and RESP messages.
std::vector<capi::Message> MessageMix(uint32_t data);

// `count` bytes of text runs and binary runs, CR LF among them, below 4 GiB so that
// a DATA_B3 message's 32-bit Data parameter can point to them.
class LowData {
 public:
  explicit LowData(uint32_t count);
  ~LowData();
  LowData(const LowData&) = delete;
  LowData& operator=(const LowData&) = delete;

  uint32_t Address() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes_)); }
  const uint8_t* Bytes() const { return bytes_; }
  uint32_t Count() const { return count_; }

 private:
  uint8_t* bytes_;
  uint32_t count_;
  std::size_t mapped_;
};

capi::Message DataB3Ind(uint32_t data, uint16_t length);
