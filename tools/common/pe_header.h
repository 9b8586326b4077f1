// Which processor a Windows program or DLL is for, from the start of its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Enough of a file's start to hold the headers of every program linked by the usual tools.
inline constexpr std::size_t PeHeaderReach = 4096;

inline constexpr uint16_t MachineX86 = 0x014C;
inline constexpr uint16_t MachineX64 = 0x8664;

// The Machine field of the PE file header; none when the bytes do not start a PE file.
std::optional<uint16_t> PeMachine(std::span<const uint8_t> start);

// "32-bit (x86)", "64-bit (x64)", "ARM64", else "machine 0x01C4".
std::string MachineName(uint16_t machine);
