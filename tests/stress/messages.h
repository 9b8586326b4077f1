// CAPI messages for the stress runs: a builder, and the mixed load that every
// writer of the thread and process runs sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class MessageBuilder {
 public:
  // Starts a message; Length is set by Finish.
  MessageBuilder& Start(uint16_t applId, uint8_t command, uint8_t subcommand, uint16_t number);
  MessageBuilder& Word(uint16_t value);
  MessageBuilder& Dword(uint32_t value);
  // A CAPI struct; the long form (0xFF and a 16-bit length) when asked or needed.
  MessageBuilder& Struct(const uint8_t* content, std::size_t size, bool longForm = false);
  MessageBuilder& Struct(std::string_view content, bool longForm = false);
  MessageBuilder& Empty() { return Struct(nullptr, 0); }
  // A nested struct: its members follow OpenNested, CloseNested sets its length.
  std::size_t OpenNested(bool longForm = false);
  MessageBuilder& CloseNested(std::size_t at);
  // Sets Length (at most 0xFFFF) and hands out the bytes.
  std::vector<uint8_t>& Finish();

 private:
  std::vector<uint8_t> bytes_;
};

// Call `n` of writer `writer` sends this message: one of eight kinds of message by n,
// ApplID and MessageNumber the writer and n, the first parameter both of them, and
// for DATA_B3 a data block at `dataAddress` (every 64th one so long that its block
// exceeds 9215 characters).
struct MixedMessage {
  std::vector<uint8_t> Message;
  std::vector<uint8_t> Data;  // the data block that Data points to, if any
};
void BuildMixedMessage(uint32_t writer, uint32_t n, uint32_t dataAddress, MixedMessage& out);

// The largest data block of the mix.
constexpr std::size_t kMixedDataMax = 4000;
