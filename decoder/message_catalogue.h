// The 48 messages of CAPI 2.0: under each Command and Subcommand the message's name
// and its parameter layout.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "capi/message.h"
#include "decoder/parameter_catalogue.h"

namespace decoder {

struct MessageEntry {
  uint8_t Command;
  uint8_t Subcommand;
  std::string_view Name;
  // The parameters in the order of the message, from byte 8 on; a NestedStruct's
  // members follow it as its entry lists them.
  std::span<const Param> Layout;
  // The layout in a 64-bit process where it differs (DATA_B3_REQ, DATA_B3_IND:
  // Data64 after Flags); empty where it is Layout.
  std::span<const Param> Layout64 = {};
};

constexpr std::span<const Param> LayoutOf(const MessageEntry& message, capi::Abi abi) {
  return abi == capi::Abi::k64 && !message.Layout64.empty() ? message.Layout64 : message.Layout;
}

// Every catalogued message.
std::span<const MessageEntry> Messages();
// The message of exactly this Command and Subcommand, or null.
const MessageEntry* FindMessage(uint8_t command, uint8_t subcommand);

}  // namespace decoder
