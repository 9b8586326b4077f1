// Builds CAPI 2.0 messages byte by byte (little-endian, packed) and reads their
// header fields back. Shared by the simulated library, the demo application and
// the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace capi {

// Command and subcommand values of the messages that the tests and the demo use.
enum Command : uint8_t {
  kConnect = 0x02,
  kConnectActive = 0x03,
  kDisconnect = 0x04,
  kListen = 0x05,
  kConnectB3 = 0x82,
  kConnectB3Active = 0x83,
  kDisconnectB3 = 0x84,
  kDataB3 = 0x86,
};
enum Subcommand : uint8_t { kReq = 0x80, kConf = 0x81, kInd = 0x82, kResp = 0x83 };

inline uint16_t Word(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t Dword(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Header fields of a message.
inline uint16_t LengthOf(const void* m) {
  return Word(m);
}
inline uint16_t ApplIdOf(const void* m) {
  return Word(static_cast<const uint8_t*>(m) + 2);
}
inline uint8_t CommandOf(const void* m) {
  return static_cast<const uint8_t*>(m)[4];
}
inline uint8_t SubcommandOf(const void* m) {
  return static_cast<const uint8_t*>(m)[5];
}
inline uint16_t NumberOf(const void* m) {
  return Word(static_cast<const uint8_t*>(m) + 6);
}
// The first parameter of every message: controller, PLCI or NCCI.
inline uint32_t AddressOf(const void* m) {
  return Dword(static_cast<const uint8_t*>(m) + 8);
}

class Message {
 public:
  Message(uint16_t applId, uint8_t command, uint8_t subcommand, uint16_t number) {
    Put16(0);  // Length, set as parameters are added
    Put16(applId);
    bytes_.push_back(command);
    bytes_.push_back(subcommand);
    Put16(number);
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
