// The parameters that message layouts name: the label under which the protocol
// shows each, and how it is stored in a message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace decoder {

enum class ParamKind : uint8_t {
  WordValue,      // 16 bits, little-endian
  DwordValue,     // 32 bits, little-endian
  DataPointer,    // 32 bits: the address of a DATA_B3 data block; its DataLength follows
  Data64Pointer,  // 64 bits: that address in a 64-bit process; shown only where the
                  // message's Length reaches into it
  OpaqueStruct,   // a CAPI struct whose content is shown as bytes
  NestedStruct,   // a CAPI struct whose content is the parameters of its Members
};

// X(name, label, kind, members): the label is spelled as the protocol shows it.
#define CAPI_PARAMETERS(X)                                                               \
  X(ControllerPlciNcci, "Controller/PLCI/NCCI", DwordValue, kNone)                       \
  X(AdditionalInfo, "AdditionalInfo", NestedStruct, kAdditionalInfoMembers)              \
  X(B1configuration, "B1configuration", OpaqueStruct, kNone)                             \
  X(B1protocol, "B1protocol", WordValue, kNone)                                          \
  X(B2configuration, "B2configuration", OpaqueStruct, kNone)                             \
  X(B2protocol, "B2protocol", WordValue, kNone)                                          \
  X(B3configuration, "B3configuration", OpaqueStruct, kNone)                             \
  X(B3protocol, "B3protocol", WordValue, kNone)                                          \
  X(BC, "BC", OpaqueStruct, kNone)                                                       \
  X(BChannelinformation, "BChannelinformation", OpaqueStruct, kNone)                     \
  X(BProtocol, "BProtocol", NestedStruct, kBProtocolMembers)                             \
  X(CalledPartyNumber, "CalledPartyNumber", OpaqueStruct, kNone)                         \
  X(CalledPartySubaddress, "CalledPartySubaddress", OpaqueStruct, kNone)                 \
  X(CallingPartyNumber, "CallingPartyNumber", OpaqueStruct, kNone)                       \
  X(CallingPartySubaddress, "CallingPartySubaddress", OpaqueStruct, kNone)               \
  X(CIPmask, "CIPmask", DwordValue, kNone)                                               \
  X(CIPmask2, "CIPmask2", DwordValue, kNone)                                             \
  X(CIPValue, "CIPValue", WordValue, kNone)                                              \
  X(Class, "Class", DwordValue, kNone)                                                   \
  X(ConnectedNumber, "ConnectedNumber", OpaqueStruct, kNone)                             \
  X(ConnectedSubaddress, "ConnectedSubaddress", OpaqueStruct, kNone)                     \
  X(Data, "Data", DataPointer, kNone)                                                    \
  X(Data64, "Data64", Data64Pointer, kNone)                                              \
  X(DataHandle, "DataHandle", WordValue, kNone)                                          \
  X(DataLength, "DataLength", WordValue, kNone)                                          \
  X(FacilityConfirmationParameter, "FacilityConfirmationParameter", OpaqueStruct, kNone) \
  X(Facilitydataarray, "Facilitydataarray", OpaqueStruct, kNone)                         \
  X(FacilityIndicationParameter, "FacilityIndicationParameter", OpaqueStruct, kNone)     \
  X(FacilityRequestParameter, "FacilityRequestParameter", OpaqueStruct, kNone)           \
  X(FacilitySelector, "FacilitySelector", WordValue, kNone)                              \
  X(Flags, "Flags", WordValue, kNone)                                                    \
  X(Function, "Function", DwordValue, kNone)                                             \
  X(HLC, "HLC", OpaqueStruct, kNone)                                                     \
  X(Info, "Info", WordValue, kNone)                                                      \
  X(InfoElement, "InfoElement", OpaqueStruct, kNone)                                     \
  X(InfoMask, "InfoMask", DwordValue, kNone)                                             \
  X(InfoNumber, "InfoNumber", WordValue, kNone)                                          \
  X(Keypadfacility, "Keypadfacility", OpaqueStruct, kNone)                               \
  X(LLC, "LLC", OpaqueStruct, kNone)                                                     \
  X(ManuData, "ManuData", OpaqueStruct, kNone)                                           \
  X(ManuID, "ManuID", DwordValue, kNone)                                                 \
  X(NCPI, "NCPI", OpaqueStruct, kNone)                                                   \
  X(Reason, "Reason", WordValue, kNone)                                                  \
  X(Reason_B3, "Reason_B3", WordValue, kNone)                                            \
  X(Reject, "Reject", WordValue, kNone)                                                  \
  X(Useruserdata, "Useruserdata", OpaqueStruct, kNone)

enum class Param : uint8_t {
#define CAPI_PARAMETER_NAME(name, label, kind, members) name,
  CAPI_PARAMETERS(CAPI_PARAMETER_NAME)
#undef CAPI_PARAMETER_NAME
};

struct ParameterEntry {
  std::string_view Label;
  ParamKind Kind;
  std::span<const Param> Members;  // of a NestedStruct, in the order of the message
};

namespace member_lists {
inline constexpr std::span<const Param> kNone{};
inline constexpr Param kAdditionalInfoMembers[] = {Param::BChannelinformation,
                                                   Param::Keypadfacility, Param::Useruserdata,
                                                   Param::Facilitydataarray};
inline constexpr Param kBProtocolMembers[] = {Param::B1protocol,      Param::B2protocol,
                                              Param::B3protocol,      Param::B1configuration,
                                              Param::B2configuration, Param::B3configuration};
}  // namespace member_lists

inline constexpr ParameterEntry ParameterTable[] = {
#define CAPI_PARAMETER_ENTRY(name, label, kind, memberList) \
  {label, ParamKind::kind, member_lists::memberList},
    CAPI_PARAMETERS(CAPI_PARAMETER_ENTRY)
#undef CAPI_PARAMETER_ENTRY
};
inline constexpr std::size_t kParameterCount = std::size(ParameterTable);

constexpr const ParameterEntry& ParameterOf(Param p) {
  return ParameterTable[static_cast<std::size_t>(p)];
}

}  // namespace decoder
