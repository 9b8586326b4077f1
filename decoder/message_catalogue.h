// The 48 CAPI 2.0 messages: the slot of a Command and Subcommand, and under each
// slot the message's name and its parameter layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Slot = column + 18 * row. The column comes from the Command (commands with bit
// 0x80 by their low four bits), the row from the low two bits of the Subcommand.
constexpr uint32_t MessageIndex(uint8_t command, uint8_t subcommand) {
  uint32_t column = command;
  if ((command & 0x80) != 0) {
    column = (command & 0x0Fu) + 9;
  } else if (command == 0x41) {
    column = 10;
  }
  return column + 18 * (subcommand & 3u);
}

constexpr std::size_t kMessageNameSlots = 79;
constexpr std::size_t kMessageLayoutSlots = 80;

// A layout: parameter numbers in the order of the message, each list closed by 1,
// a nested struct's members following it directly. Empty slots hold null.
extern const std::array<const char*, kMessageNameSlots> MessageNameTable;
extern const std::array<const uint8_t*, kMessageLayoutSlots> MessageLayoutTable;

// True only for the exact Command and Subcommand of a catalogued message; other
// pairs may share a filled slot but are not that message.
bool IsCatalogued(uint8_t command, uint8_t subcommand);
