// A whole file read or written at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

// Its bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// BYTES as the file's whole contents; false when not all of them were written.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace support
