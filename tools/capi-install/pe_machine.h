// Which processor a Windows program or DLL is for, from the start of its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Enough of a file's start to hold the headers of every program linked by the usual tools.
inline constexpr std::size_t PeHeaderReach = 4096;

// The Machine field of the PE file header; none when the bytes do not start a PE file.
std::optional<uint16_t> PeMachine(std::span<const uint8_t> start);
