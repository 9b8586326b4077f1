// Reading a module file whole, and replacing it whole without ever leaving half of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace capi_options {

// Empty on success, else why the file could not be read.
std::string ReadModuleFile(const std::string& path, std::vector<uint8_t>& contents);

// Writes CONTENTS to a temporary file in the folder of PATH, gives it the permissions of
// PATH and moves it over PATH, so that PATH holds either its old or its new contents.
// Empty on success, else why not; PATH is then unchanged and the temporary file gone.
// Forms for POSIX and Win32 live beside this header.
std::string ReplaceModuleFile(const std::string& path, std::span<const uint8_t> contents);

}  // namespace capi_options
