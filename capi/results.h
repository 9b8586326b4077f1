// Result codes of CAPI 2.0 that the module and its test doubles name.
#pragma once

#include <cstdint>

namespace capi {

// What every entry point returns. CAPI's results are 32 bits; on 64-bit Windows the
// whole register is passed on as the library left it, and only its low 32 bits are the
// code (what an application declared for 32 bits reads).
#if defined(_WIN64)
using Result = uint64_t;
#else
using Result = uint32_t;
#endif

constexpr uint32_t CodeOf(Result result) {
  return static_cast<uint32_t>(result);
}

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
