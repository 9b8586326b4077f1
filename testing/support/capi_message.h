// Builds CAPI 2.0 messages byte by byte (little-endian, packed). Shared by the
// simulated library, the demo application and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "capi/message.h"
#include "capi/module.h"

namespace capi {

class Message {
 public:
  Message(uint16_t applId, uint8_t command, uint8_t subcommand, uint16_t number) {
    Put16(0);  // Length, set as parameters are added
    Put16(applId);
    bytes_.push_back(command);
    bytes_.push_back(subcommand);
    Put16(number);
  }

  Message& Byte(uint8_t value) {
    bytes_.push_back(value);
    return Done();
  }
  Message& Word(uint16_t value) {
    Put16(value);
    return Done();
  }
  Message& Dword(uint32_t value) {
    Put16(static_cast<uint16_t>(value));
    Put16(static_cast<uint16_t>(value >> 16));
    return Done();
  }
  Message& Qword(uint64_t value) {
    Dword(static_cast<uint32_t>(value));
    return Dword(static_cast<uint32_t>(value >> 32));
  }
  // The parameters of DATA_B3_REQ and DATA_B3_IND after the address, as a process of
  // the width `abi` lays them out: in a 64-bit one Data is 0 and Data64 follows Flags.
  Message& DataB3(const void* block, uint16_t length, uint16_t handle, uint16_t flags = 0,
                  Abi abi = kThisModule.MessageAbi) {
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
    Dword(abi == Abi::k64 ? 0 : static_cast<uint32_t>(address)).Word(length).Word(handle);
    Word(flags);
    return abi == Abi::k64 ? Qword(address) : *this;
  }
  // A CAPI struct with the given content; the empty struct for no content.
  Message& Struct(std::string_view content) {
    if (content.size() < 0xFF) {
      bytes_.push_back(static_cast<uint8_t>(content.size()));
    } else {
      bytes_.push_back(0xFF);
      Put16(static_cast<uint16_t>(content.size()));
    }
    bytes_.insert(bytes_.end(), content.begin(), content.end());
    return Done();
  }
  Message& Empty() { return Struct({}); }
  // A struct whose content is the parameters of `members` after its header.
  Message& Nested(const Message& members) {
    return Struct(
        std::string_view(reinterpret_cast<const char*>(members.data()) + 8, members.size() - 8));
  }

  const uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  void* get() { return bytes_.data(); }

 private:
  void Put16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  Message& Done() {
    bytes_[0] = static_cast<uint8_t>(bytes_.size());
    bytes_[1] = static_cast<uint8_t>(bytes_.size() >> 8);
    return *this;
  }

  std::vector<uint8_t> bytes_;
};

// The members of a nested struct are built as a message without header meaning.
inline Message Members() {
  return Message(0, 0, 0, 0);
}

}  // namespace capi
