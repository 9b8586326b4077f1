// Reading a module file, and replacing it whole without ever leaving half of it. Paths are
// UTF-8; on Windows they reach the system's wide functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace capi_options {

// Windows loads no image larger than 2 GiB: a larger file is no DLL, and is not read.
inline constexpr uint64_t kLargestModule = uint64_t{1} << 31;

// Empty on success, else why the file is not read: a folder, not a DLL (no PE header),
// larger than a DLL can be, or the system's reason.
std::string ReadModuleFile(const std::string& path, std::vector<uint8_t>& contents);

// Empty when a file of SIZE bytes that starts with START may be a module, else why not.
std::string CheckModuleStart(std::span<const uint8_t> start, uint64_t size);

// How many names (hard links) the file has; 1 when that cannot be told.
unsigned NameCount(const std::string& path);

// Writes CONTENTS to a temporary file in the folder of PATH, gives it the permissions of
// PATH and moves it over PATH, so that PATH holds either its old or its new contents.
// Empty on success, else why not; PATH is then unchanged and the temporary file gone.
// Forms for POSIX and Win32 live beside this header.
std::string ReplaceModuleFile(const std::string& path, std::span<const uint8_t> contents);

}  // namespace capi_options
