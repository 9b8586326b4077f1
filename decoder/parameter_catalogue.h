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
extern const ParameterEntry ParameterTable[kParameterCount];
