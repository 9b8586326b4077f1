// A CAPI 2.0 message as the standard lays it out: little-endian and packed, a header
// of eight bytes (Length, ApplID, Command, Subcommand, MessageNumber), then the
// parameters. Command and subcommand values; where a 64-bit process puts the data
// block's address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capi {

enum Command : uint8_t {
  kAlert = 0x01,
  kConnect = 0x02,
  kConnectActive = 0x03,
  kDisconnect = 0x04,
  kListen = 0x05,
  kInfo = 0x08,
  kSelectBProtocol = 0x41,
  kFacility = 0x80,
  kConnectB3 = 0x82,
  kConnectB3Active = 0x83,
  kDisconnectB3 = 0x84,
  kDataB3 = 0x86,
  kResetB3 = 0x87,
  kConnectB3T90Active = 0x88,
  kManufacturer = 0xFF,
};
enum Subcommand : uint8_t { kReq = 0x80, kConf = 0x81, kInd = 0x82, kResp = 0x83 };

// Offsets of the header fields; the parameters start at kHeaderSize.
inline constexpr std::size_t kLengthAt = 0;
inline constexpr std::size_t kApplIdAt = 2;
inline constexpr std::size_t kCommandAt = 4;
inline constexpr std::size_t kSubcommandAt = 5;
inline constexpr std::size_t kNumberAt = 6;
inline constexpr std::size_t kHeaderSize = 8;

// The width of the process a message comes from. In a 64-bit process DATA_B3_REQ and
// DATA_B3_IND address their data block by Data64, 8 bytes after Flags, and are then 30
// bytes long; Data is then usually 0.
enum class Abi : uint8_t { k32, k64 };
inline constexpr std::size_t kData64At = 22;
inline constexpr std::size_t kData64Size = 8;

inline uint16_t Word(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t Dword(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

inline uint64_t Qword(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint64_t>(Dword(b)) | static_cast<uint64_t>(Dword(b + 4)) << 32;
}

inline uint16_t LengthOf(const void* m) {
  return Word(static_cast<const uint8_t*>(m) + kLengthAt);
}
inline uint16_t ApplIdOf(const void* m) {
  return Word(static_cast<const uint8_t*>(m) + kApplIdAt);
}
inline uint8_t CommandOf(const void* m) {
  return static_cast<const uint8_t*>(m)[kCommandAt];
}
inline uint8_t SubcommandOf(const void* m) {
  return static_cast<const uint8_t*>(m)[kSubcommandAt];
}
inline uint16_t NumberOf(const void* m) {
  return Word(static_cast<const uint8_t*>(m) + kNumberAt);
}
// The first parameter of every message: controller, PLCI or NCCI.
inline uint32_t AddressOf(const void* m) {
  return Dword(static_cast<const uint8_t*>(m) + kHeaderSize);
}

}  // namespace capi
