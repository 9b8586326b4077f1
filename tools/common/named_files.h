// Files named as the tools keep names, in UTF-8: on Windows reached through the system's
// wide functions, so that a name outside the ANSI code page is the file meant.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace tool {

std::FILE* OpenFile(const std::string& path, const char* mode);
bool RemoveFile(const std::string& path);
// Moves `from` over `to` in one step, replacing it; false with the reason in `error`.
bool MoveOver(const std::string& from, const std::string& to, std::string& error);
std::filesystem::path PathOf(const std::string& path);

}  // namespace tool
