#include "tools/capi-options/options_command.h"

#include <string>
#include <vector>

#include "capi/options.h"

#include "tools/capi-options/option_records.h"
#include "tools/capi-options/option_settings.h"
#include "tools/capi-options/whole_file.h"
#include "tools/common/tool_command_line.h"

namespace capi_options {

namespace {

// Each option's line, from the list of options: its values (a range past 2) and what they
// do, its further lines under the first.
std::string OptionsHelp() {
  struct Help {
    const capi::OptionLayout& Option;
    std::string_view Text;
  };
  static constexpr Help kHelp[] = {
#define CAPI_OPTION_HELP(name, maximum, shipped, help) {capi::kOptions[capi::k##name], help},
      CAPI_OPTIONS(CAPI_OPTION_HELP)
#undef CAPI_OPTION_HELP
  };
  constexpr std::size_t kColumn = 20;
  std::string lines;
  for (const Help& help : kHelp) {
    std::string values = std::string(help.Option.Name) + "=0";
    if (help.Option.Maximum > 2) {
      values += ".." + std::to_string(help.Option.Maximum);
    } else {
      for (int32_t value = 1; value <= help.Option.Maximum; ++value) {
        values += "|" + std::to_string(value);
      }
    }
    lines += "  " + values + std::string(kColumn - 2 - values.size(), ' ');
    for (char c : help.Text) {
      lines += c;
      if (c == '\n') lines += std::string(kColumn, ' ');
    }
    lines += '\n';
  }
  return lines;
}

const std::string& Usage() {
  static const std::string usage =
      "usage: capi-options FILE [NAME=VALUE...]\n"
      "Shows the options stored in the CAPI2032.dll module FILE, or sets them and shows them.\n" +
      OptionsHelp() +
      "Names are matched without regard to case. Only the value bytes of FILE change.\n"
      "--version shows the tool's version.\n"
      "Exit status 0 on success, 2 on bad input (FILE is then unchanged).\n";
  return usage;
}

int Fail(std::ostream& err, std::string_view file, const std::string& message) {
  err << "capi-options: " << file << ": " << message << "\n";
  return ExitBadInput;
}

}  // namespace

int RunOptionsCommand(std::span<const std::string_view> arguments, std::ostream& out,
                      std::ostream& err) {
  if (const auto answer = tool::HelpOrVersion(arguments, "capi-options", Usage())) {
    out << *answer;
    return 0;
  }
  if (arguments.empty()) {
    err << Usage();
    return ExitBadInput;
  }
  const std::string file(arguments.front());
  const ParsedSettings parsed = ParseSettings(arguments.subspan(1));
  if (!parsed.Error.empty()) return Fail(err, file, parsed.Error);

  std::vector<uint8_t> contents;
  if (std::string error = ReadWholeFile(file, contents); !error.empty()) {
    return Fail(err, file, error);
  }
  const LocatedOptions located = LocateOptions(contents);
  if (!located.Error.empty()) return Fail(err, file, located.Error);

  std::vector<uint8_t> changed = contents;
  for (const OptionSetting& setting : parsed.Settings) {
    changed[located.Offsets[setting.Option]] = setting.ValueByte;
  }
  if (changed != contents) {
    const unsigned names = NameCount(file);
    if (std::string error = ReplaceWholeFile(file, changed); !error.empty()) {
      return Fail(err, file, error);
    }
    // The new file takes this name alone.
    if (names > 1) {
      err << "capi-options: " << file << ": was one file under " << names
          << " names (hard links); the other names keep the old options\n";
    }
  }
  out << OptionLines(changed, located.Offsets);
  return 0;
}

}  // namespace capi_options
