// The call records as the module writes them, written once: the parser reads by
// these forms and the page draws call records by them.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace capi_report {

// How one line of a call record after "NAME: 0x%04X" reads.
enum class FieldForm {
  Number,       // "Key 123"
  Version,      // "Key 2.0"
  Quoted,       // "\"text\"", possibly over several lines
  Label,        // exactly "Key"; stores nothing
  ProfileLine,  // the line of hex groups after "Profile:"
  // "TRUE" or "FALSE" in place of the result on the first line; written apart
  // from it, so another writer's record can stand between the two.
  Outcome,
};

struct CallField {
  std::string_view Key;
  FieldForm Form;
};

struct CallForm {
  std::string_view Name;
  std::span<const CallField> Fields;
};

namespace call_fields {
inline constexpr CallField kApplIdOnly[] = {{"ApplID", FieldForm::Number}};
inline constexpr CallField kRegister[] = {{"MessageBufferSize", FieldForm::Number},
                                          {"maxLogicalConnection", FieldForm::Number},
                                          {"maxBDataBlocks", FieldForm::Number},
                                          {"maxBDataLen", FieldForm::Number},
                                          {"ApplID", FieldForm::Number}};
inline constexpr CallField kManufacturer[] = {{"Manufacturer", FieldForm::Quoted}};
inline constexpr CallField kSerialNumber[] = {{"SerialNumber", FieldForm::Quoted}};
inline constexpr CallField kVersion[] = {{"CAPI", FieldForm::Version},
                                         {"Manufacturer", FieldForm::Version}};
inline constexpr CallField kProfile[] = {{"Controller", FieldForm::Number},
                                         {"Profile:", FieldForm::Label},
                                         {"Profile", FieldForm::ProfileLine}};
inline constexpr CallField kInstalled[] = {{"Installed", FieldForm::Outcome}};
}  // namespace call_fields

inline constexpr std::array<CallForm, 10> kCallForms = {{
    {"CAPI_REGISTER", call_fields::kRegister},
    {"CAPI_RELEASE", call_fields::kApplIdOnly},
    {"CAPI_PUT_MESSAGE", call_fields::kApplIdOnly},
    {"CAPI_GET_MESSAGE", call_fields::kApplIdOnly},
    {"CAPI_WAIT_FOR_SIGNAL", call_fields::kApplIdOnly},
    {"CAPI_GET_MANUFACTURER", call_fields::kManufacturer},
    {"CAPI_GET_VERSION", call_fields::kVersion},
    {"CAPI_GET_SERIAL_NUMBER", call_fields::kSerialNumber},
    {"CAPI_GET_PROFILE", call_fields::kProfile},
    {"CAPI_INSTALLED", call_fields::kInstalled},
}};

// The form's name in the page's script.
constexpr std::string_view FormName(FieldForm form) {
  switch (form) {
    case FieldForm::Number:
      return "number";
    case FieldForm::Version:
      return "version";
    case FieldForm::Quoted:
      return "quoted";
    case FieldForm::Label:
      return "label";
    case FieldForm::ProfileLine:
      return "profile";
    case FieldForm::Outcome:
      return "outcome";
  }
  return "";
}

}  // namespace capi_report
