// The option records of the trace module, read and set as capi-options does.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/capi-install/install_system.h"

namespace capi_install {

// True when the file carries any of the trace module's option records (capi/options.h):
// this module, or an earlier one with fewer options. The module itself tells a copy of
// itself by the same rule.
bool IsTraceModule(const Bytes& contents);

// Empty when the file carries each option record once, as capi-options needs, else why not.
std::string OptionsError(const Bytes& contents);

// "TraceAll=1 TraceData=1 CloseProt=1 TraceContext=0": the values the module makes of its
// stored bytes, or why they cannot be read.
std::string OptionValues(const Bytes& module);

// Empty when every argument is a valid NAME=VALUE setting, else why not.
std::string CheckOptionSettings(std::span<const std::string_view> settings);

// Sets the options in a trace module's contents; empty on success, else why not.
std::string SetOptions(Bytes& module, std::span<const std::string_view> settings);

}  // namespace capi_install
