// A module's file read whole, and replaced whole without ever leaving half of it. Paths
// are UTF-8; on Windows they reach the system's wide functions.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace capi_options {

// Windows loads no image larger than 2 GiB: a larger file is no DLL, and is not read.
inline constexpr uint64_t kLargestModule = uint64_t{1} << 31;

// Empty on success, else why the file is not read: a folder, not a DLL (no PE header),
// larger than a DLL can be, or the system's reason.
std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& contents);

// Reads bytes into BYTES from AT on, up to its size, then shortens it to what came; empty
// on success, else why not.
using ReadInto = std::function<std::string(std::vector<uint8_t>& bytes, std::size_t at)>;
// The contents of a file of SIZE bytes, READ_INTO it: its start first, which must be a PE
// header, then the rest, if SIZE is no larger than a DLL can be. Empty on success.
std::string ReadWholeContents(uint64_t size, const ReadInto& readInto,
                              std::vector<uint8_t>& contents);

// How many names (hard links) the file has; 1 when that cannot be told.
unsigned NameCount(const std::string& path);

// Writes CONTENTS to a temporary file in the folder of PATH, gives it the permissions of
// PATH and moves it over PATH, so that PATH holds either its old or its new contents.
// Empty on success, else why not; PATH is then unchanged and the temporary file gone.
// Forms for POSIX and Win32 live beside this header.
std::string ReplaceWholeFile(const std::string& path, std::span<const uint8_t> contents);

}  // namespace capi_options
