// The two trace modules capi-install knows: the 32-bit one in front of CAPI2032.DLL and
// the 64-bit one in front of CAPI2064.DLL.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "capi/module.h"
#include "tools/common/pe_header.h"

namespace capi_install {

struct ModuleKind {
  int Bits;                       // 32 or 64
  std::string_view Label;         // "32-bit"
  std::string_view Flag;          // "--32": selects this module on the command line
  std::string_view LibraryName;   // the name under which CAPI applications load the library
  std::string_view OriginalName;  // the installed library's name while the trace module is in front
  std::string_view ModuleName;    // the trace module as shipped
  std::string_view DistFolder;    // the folder of the distribution that ships it
  std::string_view ProtocolPath;  // where it writes its protocol
  std::string_view RotatedPath;   // where the protocol goes once it reaches ProtLimit
  uint16_t Machine;               // the PE header's machine of its programs
};

// The file names and the protocol path as the modules themselves have them.
inline constexpr std::array<ModuleKind, 2> ModuleKinds = {{
    {32, "32-bit", "--32", capi::kModule32.LibraryName, capi::kModule32.OriginalName,
     capi::kModule32.ModuleName, "win32", capi::kModule32.ProtocolPath, capi::kModule32.RotatedPath,
     MachineX86},
    {64, "64-bit", "--64", capi::kModule64.LibraryName, capi::kModule64.OriginalName,
     capi::kModule64.ModuleName, "win64", capi::kModule64.ProtocolPath, capi::kModule64.RotatedPath,
     MachineX64},
}};

}  // namespace capi_install
