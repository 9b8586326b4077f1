// The trace module of each width and the files around it: the 32-bit module in front
// of CAPI2032.DLL, the 64-bit one in front of CAPI2064.DLL, and the one this build
// makes. The build reads the numbers for the module's file name; the version resource
// includes this header (RC_INVOKED: the numbers only).
#pragma once

// The number in each module's names.
#define CAPI_MODULE_NUMBER_32 "2032"
#define CAPI_MODULE_NUMBER_64 "2064"

#if defined(_WIN64)
#define CAPI_MODULE_NUMBER CAPI_MODULE_NUMBER_64
#else
#define CAPI_MODULE_NUMBER CAPI_MODULE_NUMBER_32
#endif

#ifndef RC_INVOKED

#include <cstdint>
#include <string_view>

#include "capi/message.h"

namespace capi {

struct Module {
  uint32_t Bits;                  // of the applications it serves
  Abi MessageAbi;                 // how their messages are laid out
  std::string_view LibraryName;   // "CAPI2032.DLL": the name under which they load CAPI
  std::string_view ModuleName;    // "CAPI2032.dll": the trace module as built
  std::string_view OriginalName;  // "C2032ORG.DLL": the installed library, renamed
  std::string_view ProtocolPath;  // "c:\\capi2032.prt"
  std::string_view RotatedPath;   // "c:\\capi2032.1.prt": the protocol before, under a limit
};

// Literals, so that every name is NUL-terminated.
#define CAPI_MODULE(bits, number)                                                         \
  Module {                                                                                \
    bits, Abi::k##bits, "CAPI" number ".DLL", "CAPI" number ".dll", "C" number "ORG.DLL", \
        "c:\\capi" number ".prt", "c:\\capi" number ".1.prt"                              \
  }
inline constexpr Module kModule32 = CAPI_MODULE(32, CAPI_MODULE_NUMBER_32);
inline constexpr Module kModule64 = CAPI_MODULE(64, CAPI_MODULE_NUMBER_64);
#undef CAPI_MODULE

// The module of this build; natively the 32-bit one, whose logic the native tests
// exercise.
#if defined(_WIN64)
inline constexpr const Module& kThisModule = kModule64;
#else
inline constexpr const Module& kThisModule = kModule32;
#endif

}  // namespace capi

#endif  // RC_INVOKED
