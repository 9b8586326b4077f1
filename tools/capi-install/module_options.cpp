// The one place that uses capi-options' core, to read and set the options as it does; what
// makes a file a trace module is capi/options.h's rule.
#include "tools/capi-install/module_options.h"

#include "capi/options.h"
#include "tools/capi-options/option_records.h"
#include "tools/capi-options/option_settings.h"

namespace capi_install {

using namespace capi_options;

bool IsTraceModule(const Bytes& contents) {
  const std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
  return capi::HoldsOptionRecords(text, capi::kOptionMarkers);
}

std::string OptionsError(const Bytes& contents) {
  return LocateOptions(contents).Error;
}

std::string OptionValues(const Bytes& module) {
  const LocatedOptions located = LocateOptions(module);
  if (!located.Error.empty()) return "its options cannot be read (" + located.Error + ")";
  std::string values;
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    const capi::OptionLayout& option = capi::kOptions[i];
    if (!values.empty()) values += ' ';
    values.append(option.Name);
    values += '=';
    values += std::to_string(capi::OptionValue(module[located.Offsets[i]], option.Maximum));
  }
  return values;
}

std::string CheckOptionSettings(std::span<const std::string_view> settings) {
  return ParseSettings(settings).Error;
}

std::string SetOptions(Bytes& module, std::span<const std::string_view> settings) {
  const ParsedSettings parsed = ParseSettings(settings);
  if (!parsed.Error.empty()) return parsed.Error;
  const LocatedOptions located = LocateOptions(module);
  if (!located.Error.empty()) return located.Error;
  for (const OptionSetting& setting : parsed.Settings) {
    module[located.Offsets[setting.Option]] = setting.ValueByte;
  }
  return {};
}

}  // namespace capi_install
