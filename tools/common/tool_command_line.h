// What every tool answers alike: help and its version.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tool {

// "--help", "-h" or "/?" (as Windows programs take it).
bool AsksForHelp(std::string_view argument);
bool AsksForVersion(std::string_view argument);  // "--version"

// The first argument, if any, that asks for help or the version; they come before
// anything else the command line says.
enum class Asked { Nothing, Help, Version };
Asked AskedFor(std::span<const std::string> arguments);

// "capi-decode 1.0.0.1\n": the tool's name and the release's version.
std::string VersionLine(std::string_view tool);

}  // namespace tool
