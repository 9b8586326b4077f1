// Result codes of CAPI 2.0 that the module and its test doubles name.
#pragma once

#include <cstdint>

namespace capi {

// What every entry point returns.
using Result = uint32_t;

// "Not installed", in the class of registration calls and in the class of message
// exchange calls: the module answers so for an entry point the library lacks.
inline constexpr Result kNotInstalled = 0x1009;
inline constexpr Result kExchangeNotInstalled = 0x1109;

inline constexpr Result kIllegalApplId = 0x1101;
// CAPI_PUT_MESSAGE: the queue is full; CAPI_GET_MESSAGE: the queue is empty. Routine
// results of the polling calls, left out of the protocol while TraceAll is 0.
inline constexpr Result kQueueFull = 0x1103;
inline constexpr Result kQueueEmpty = 0x1104;
inline constexpr Result kIllegalCommand = 0x1108;

}  // namespace capi
