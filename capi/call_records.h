// The call records of the protocol, one form per recorded entry point: what the
// module writes after a call, and what a reader of the protocol reads back.
//
// A record starts with an empty line, then its first line "NAME: 0x%04X" (the
// result in upper-case hex, four digits at least), then one line per RecordLine:
//   Number   "Key 3072"            a number in decimal
//   Version  "Key 2.0"             two numbers in decimal
//   Quoted   "\"text\""            a text of at most Size characters, up to its NUL,
//                                  control characters as bytes are written ("<0d 0a>");
//                                  Key names it and is not written
//   Bytes    "Key:"                then the Size bytes on one line, each as two
//                                  upper-case hex digits and a blank, then an empty line;
//                                  without bytes (a null buffer) only the empty line
// CAPI_INSTALLED shows no number: its first line is "CAPI_INSTALLED: TRUE" (result 0)
// or "CAPI_INSTALLED: FALSE"; the reader names that word ResultKey. CAPI_MANUFACTURER
// is never recorded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "capi/entry_points.h"

namespace capi {

enum class LineForm : uint8_t { Number, Version, Quoted, Bytes };

struct RecordLine {
  std::string_view Key;
  LineForm Form;
  uint32_t Size = 0;  // Quoted: the most characters shown; Bytes: how many
};

enum class ResultForm : uint8_t {
  Hex,    // "NAME: 0x%04X"
  Truth,  // "NAME: TRUE" or "NAME: FALSE"
};

struct CallRecordForm {
  Entry Of;
  ResultForm Result;
  std::string_view ResultKey;  // Truth: the name of the word
  std::span<const RecordLine> Lines;

  constexpr std::string_view Name() const { return kEntryPoints[Index(Of)].Name; }
};

namespace record_lines {
inline constexpr RecordLine kApplId[] = {{"ApplID", LineForm::Number}};
inline constexpr RecordLine kRegister[] = {{"MessageBufferSize", LineForm::Number},
                                           {"maxLogicalConnection", LineForm::Number},
                                           {"maxBDataBlocks", LineForm::Number},
                                           {"maxBDataLen", LineForm::Number},
                                           {"ApplID", LineForm::Number}};
// The buffer sizes that CAPI 2.0 fixes: a text without NUL is shown up to there.
inline constexpr RecordLine kManufacturer[] = {{"Manufacturer", LineForm::Quoted, 64}};
inline constexpr RecordLine kSerialNumber[] = {{"SerialNumber", LineForm::Quoted, 8}};
inline constexpr RecordLine kVersion[] = {{"CAPI", LineForm::Version},
                                          {"Manufacturer", LineForm::Version}};
// The first 64 bytes of the profile buffer.
inline constexpr RecordLine kProfile[] = {{"Controller", LineForm::Number},
                                          {"Profile", LineForm::Bytes, 64}};
}  // namespace record_lines

// In the order of the entry points.
inline constexpr CallRecordForm kCallRecords[] = {
    {Entry::CAPI_REGISTER, ResultForm::Hex, {}, record_lines::kRegister},
    {Entry::CAPI_RELEASE, ResultForm::Hex, {}, record_lines::kApplId},
    {Entry::CAPI_PUT_MESSAGE, ResultForm::Hex, {}, record_lines::kApplId},
    {Entry::CAPI_GET_MESSAGE, ResultForm::Hex, {}, record_lines::kApplId},
    {Entry::CAPI_WAIT_FOR_SIGNAL, ResultForm::Hex, {}, record_lines::kApplId},
    {Entry::CAPI_GET_MANUFACTURER, ResultForm::Hex, {}, record_lines::kManufacturer},
    {Entry::CAPI_GET_VERSION, ResultForm::Hex, {}, record_lines::kVersion},
    {Entry::CAPI_GET_SERIAL_NUMBER, ResultForm::Hex, {}, record_lines::kSerialNumber},
    {Entry::CAPI_GET_PROFILE, ResultForm::Hex, {}, record_lines::kProfile},
    {Entry::CAPI_INSTALLED, ResultForm::Truth, "Installed", {}},
};

// Whether the entry point has a call record: all but CAPI_MANUFACTURER.
constexpr bool IsRecorded(Entry entry) {
  for (const CallRecordForm& form : kCallRecords) {
    if (form.Of == entry) return true;
  }
  return false;
}

// The form of a recorded entry point's record; no constant for CAPI_MANUFACTURER.
constexpr const CallRecordForm& CallRecordOf(Entry entry) {
  for (const CallRecordForm& form : kCallRecords) {
    if (form.Of == entry) return form;
  }
  throw "CAPI_MANUFACTURER is not recorded";
}

constexpr bool EveryRecordedEntryOnce() {
  std::size_t at = 0;
  for (std::size_t i = 0; i < kEntryPointCount; ++i) {
    if (static_cast<Entry>(i) == Entry::CAPI_MANUFACTURER) continue;
    if (at == std::size(kCallRecords) || Index(kCallRecords[at].Of) != i) return false;
    ++at;
  }
  return at == std::size(kCallRecords);
}
static_assert(EveryRecordedEntryOnce(), "one form per recorded entry point, in their order");

}  // namespace capi
