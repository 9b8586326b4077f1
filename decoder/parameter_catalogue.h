// The parameters that message layouts name: a label and how each is stored.
#pragma once

#include <cstddef>
#include <cstdint>

enum ParamKind : int32_t {
  ByteValue = 1,
  WordValue = 2,
  DwordValue = 3,
  OpaqueStruct = 4,
  NestedStruct = 5,
  EndOfList = 6,
};

struct ParameterEntry {
  ParamKind Kind;
  const char* Name;  // null for the end markers 0 to 2
};

constexpr std::size_t kParameterCount = 48;

// Entries 4 to 47 stand in alphabetical order of their names, case ignored.
inline constexpr ParameterEntry ParameterTable[kParameterCount] = {
    {EndOfList, nullptr},
    {EndOfList, nullptr},
    {EndOfList, nullptr},
    {DwordValue, "Controller/PLCI/NCCI"},
    {NestedStruct, "AdditionalInfo"},
    {OpaqueStruct, "B1configuration"},
    {WordValue, "B1protocol"},
    {OpaqueStruct, "B2configuration"},
    {WordValue, "B2protocol"},
    {OpaqueStruct, "B3configuration"},
    {WordValue, "B3protocol"},
    {OpaqueStruct, "BC"},
    {OpaqueStruct, "BChannelinformation"},
    {NestedStruct, "BProtocol"},
    {OpaqueStruct, "CalledPartyNumber"},
    {OpaqueStruct, "CalledPartySubaddress"},
    {OpaqueStruct, "CallingPartyNumber"},
    {OpaqueStruct, "CallingPartySubaddress"},
    {DwordValue, "CIPmask"},
    {DwordValue, "CIPmask2"},
    {WordValue, "CIPValue"},
    {DwordValue, "Class"},
    {OpaqueStruct, "ConnectedNumber"},
    {OpaqueStruct, "ConnectedSubaddress"},
    {DwordValue, "Data"},
    {WordValue, "DataHandle"},
    {WordValue, "DataLength"},
    {OpaqueStruct, "FacilityConfirmationParameter"},
    {OpaqueStruct, "Facilitydataarray"},
    {OpaqueStruct, "FacilityIndicationParameter"},
    {OpaqueStruct, "FacilityRequestParameter"},
    {WordValue, "FacilitySelector"},
    {WordValue, "Flags"},
    {DwordValue, "Function"},
    {OpaqueStruct, "HLC"},
    {WordValue, "Info"},
    {OpaqueStruct, "InfoElement"},
    {DwordValue, "InfoMask"},
    {WordValue, "InfoNumber"},
    {OpaqueStruct, "Keypadfacility"},
    {OpaqueStruct, "LLC"},
    {OpaqueStruct, "ManuData"},
    {DwordValue, "ManuID"},
    {OpaqueStruct, "NCPI"},
    {WordValue, "Reason"},
    {WordValue, "Reason_B3"},
    {WordValue, "Reject"},
    {OpaqueStruct, "Useruserdata"},
};
