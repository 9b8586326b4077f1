#include "tools/common/pe_header.h"

#include <cstdio>

namespace {

uint32_t Little(std::span<const uint8_t> bytes, std::size_t at, std::size_t width) {
  uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

}  // namespace

std::optional<uint16_t> PeMachine(std::span<const uint8_t> start) {
  constexpr std::size_t NewHeaderOffset = 0x3C;  // of the 32-bit offset of the PE header
  if (start.size() < NewHeaderOffset + 4 || start[0] != 'M' || start[1] != 'Z') return {};
  const std::size_t header = Little(start, NewHeaderOffset, 4);
  if (header > start.size() || start.size() - header < 6) return {};
  if (start[header] != 'P' || start[header + 1] != 'E' || start[header + 2] != 0 ||
      start[header + 3] != 0) {
    return {};
  }
  return static_cast<uint16_t>(Little(start, header + 4, 2));
}

std::string MachineName(uint16_t machine) {
  if (machine == MachineX86) return "32-bit (x86)";
  if (machine == MachineX64) return "64-bit (x64)";
  if (machine == 0xAA64) return "ARM64";
  char name[32];
  std::snprintf(name, sizeof name, "machine 0x%04X", static_cast<unsigned>(machine));
  return name;
}
