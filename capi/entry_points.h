// The eleven entry points of a CAPI 2.0 library: the one list from which their
// function types, the table of a library's entry points, their names and ordinals
// and every module that exports or resolves them are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capi/results.h"

// Calling convention of the entry points on 32-bit Windows: the callee removes its
// arguments.
#if defined(_WIN32) && !defined(_WIN64)
#define CAPI_CALL __stdcall
#else
#define CAPI_CALL
#endif

namespace capi {

// An integer argument: 32 bits on 32-bit Windows, as wide as a pointer on 64-bit
// Windows, where every argument is passed at its full width.
#if defined(_WIN64)
using Argument = uint64_t;
#else
using Argument = uint32_t;
#endif

// What the parameter holds for CAPI, whose integers are 32 bits: the low 32 bits.
constexpr uint32_t ValueOf(Argument argument) {
  return static_cast<uint32_t>(argument);
}

}  // namespace capi

// X(ordinal, name, result when the library lacks the name, parameters, arguments),
// in the order of the ordinals 1 to 10 and 99. CAPI_MANUFACTURER's five values belong
// to the library.
#define CAPI_ENTRY_POINTS(X)                                                                     \
  X(1, CAPI_REGISTER, ::capi::kNotInstalled,                                                     \
    (::capi::Argument MessageBufferSize, ::capi::Argument maxLogicalConnection,                  \
     ::capi::Argument maxBDataBlocks, ::capi::Argument maxBDataLen, uint32_t * pApplID),         \
    (MessageBufferSize, maxLogicalConnection, maxBDataBlocks, maxBDataLen, pApplID))             \
  X(2, CAPI_RELEASE, ::capi::kExchangeNotInstalled, (::capi::Argument ApplID), (ApplID))         \
  X(3, CAPI_PUT_MESSAGE, ::capi::kExchangeNotInstalled,                                          \
    (::capi::Argument ApplID, void* pCAPIMessage), (ApplID, pCAPIMessage))                       \
  X(4, CAPI_GET_MESSAGE, ::capi::kExchangeNotInstalled,                                          \
    (::capi::Argument ApplID, void** ppCAPIMessage), (ApplID, ppCAPIMessage))                    \
  X(5, CAPI_WAIT_FOR_SIGNAL, ::capi::kExchangeNotInstalled, (::capi::Argument ApplID), (ApplID)) \
  X(6, CAPI_GET_MANUFACTURER, ::capi::kNotInstalled, (char* szBuffer), (szBuffer))               \
  X(7, CAPI_GET_VERSION, ::capi::kNotInstalled,                                                  \
    (uint32_t * pCAPIMajor, uint32_t * pCAPIMinor, uint32_t * pManufacturerMajor,                \
     uint32_t * pManufacturerMinor),                                                             \
    (pCAPIMajor, pCAPIMinor, pManufacturerMajor, pManufacturerMinor))                            \
  X(8, CAPI_GET_SERIAL_NUMBER, ::capi::kNotInstalled, (char* szBuffer), (szBuffer))              \
  X(9, CAPI_GET_PROFILE, ::capi::kNotInstalled, (void* pBuffer, ::capi::Argument CtrlNr),        \
    (pBuffer, CtrlNr))                                                                           \
  X(10, CAPI_INSTALLED, ::capi::kNotInstalled, (), ())                                           \
  X(99, CAPI_MANUFACTURER, ::capi::kNotInstalled,                                                \
    (::capi::Argument a1, ::capi::Argument a2, ::capi::Argument a3, ::capi::Argument a4,         \
     ::capi::Argument a5),                                                                       \
    (a1, a2, a3, a4, a5))

namespace capi {

// One name for each entry point, in the order of the list.
enum class Entry : uint8_t {
#define CAPI_ENTRY_ENUM(ordinal, name, missing, parameters, arguments) name,
  CAPI_ENTRY_POINTS(CAPI_ENTRY_ENUM)
#undef CAPI_ENTRY_ENUM
};

constexpr std::size_t Index(Entry entry) {
  return static_cast<std::size_t>(entry);
}

// The function type of each entry point: capi::fn::CAPI_REGISTER and so on.
namespace fn {
#define CAPI_ENTRY_TYPE(ordinal, name, missing, parameters, arguments) \
  using name = Result(CAPI_CALL*) parameters;
CAPI_ENTRY_POINTS(CAPI_ENTRY_TYPE)
#undef CAPI_ENTRY_TYPE
}  // namespace fn

// The entry points of one library, in the order of the list; null for a name the
// library does not export.
struct TargetEntryPoints {
#define CAPI_ENTRY_SLOT(ordinal, name, missing, parameters, arguments) fn::name name;
  CAPI_ENTRY_POINTS(CAPI_ENTRY_SLOT)
#undef CAPI_ENTRY_SLOT
};

struct EntryPointInfo {
  uint32_t Ordinal;
  std::string_view Name;  // of a literal: NUL-terminated
  Result Missing;         // what a call of a name the library lacks returns
};

inline constexpr EntryPointInfo kEntryPoints[] = {
#define CAPI_ENTRY_INFO(ordinal, name, missing, parameters, arguments) {ordinal, #name, missing},
    CAPI_ENTRY_POINTS(CAPI_ENTRY_INFO)
#undef CAPI_ENTRY_INFO
};
inline constexpr std::size_t kEntryPointCount = sizeof kEntryPoints / sizeof kEntryPoints[0];

// Per entry point at compile time: its function type, its slot in TargetEntryPoints
// and its result when the library lacks it.
template <Entry E>
struct EntryPoint;
#define CAPI_ENTRY_TRAITS(ordinal, name, missing, parameters, arguments)           \
  template <>                                                                      \
  struct EntryPoint<Entry::name> {                                                 \
    using Function = fn::name;                                                     \
    static constexpr fn::name TargetEntryPoints::*Slot = &TargetEntryPoints::name; \
    static constexpr Result Missing = missing;                                     \
  };
CAPI_ENTRY_POINTS(CAPI_ENTRY_TRAITS)
#undef CAPI_ENTRY_TRAITS

}  // namespace capi
