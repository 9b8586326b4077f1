#include "tools/capi-options/options_command.h"

#include <string>
#include <vector>

#include "tools/capi-options/module_file.h"
#include "tools/capi-options/option_records.h"
#include "tools/capi-options/option_settings.h"
#include "tools/common/tool_command_line.h"

namespace capi_options {

namespace {

constexpr std::string_view Usage =
    "usage: capi-options FILE [NAME=VALUE...]\n"
    "Shows the options stored in the CAPI2032.dll module FILE, or sets them and shows them.\n"
    "  TraceAll=0|1      1: a record after every polling call; 0: only after notable results\n"
    "  TraceData=0|1|2   0: DATA_B3 messages left out; 1: shown with the data address;\n"
    "                    2: shown with the data bytes\n"
    "  CloseProt=0|1     1: protocol file closed after every record; 0: kept open\n"
    "  TraceContext=0|1  1: every record names its process and thread, a call record\n"
    "                    also when the call began and how long it took; 0: not\n"
    "  ProtLimit=0..127  N: the protocol file kept under N x 64 MiB, the one before kept\n"
    "                    as c:\\capi2032.1.prt; 0: the protocol file only grows\n"
    "Names are matched without regard to case. Only the value bytes of FILE change.\n"
    "--version shows the tool's version.\n"
    "Exit status 0 on success, 2 on bad input (FILE is then unchanged).\n";

int Fail(std::ostream& err, std::string_view file, const std::string& message) {
  err << "capi-options: " << file << ": " << message << "\n";
  return ExitBadInput;
}

}  // namespace

int RunOptionsCommand(std::span<const std::string_view> arguments, std::ostream& out,
                      std::ostream& err) {
  if (const auto answer = tool::HelpOrVersion(arguments, "capi-options", Usage)) {
    out << *answer;
    return 0;
  }
  if (arguments.empty()) {
    err << Usage;
    return ExitBadInput;
  }
  const std::string file(arguments.front());
  const ParsedSettings parsed = ParseSettings(arguments.subspan(1));
  if (!parsed.Error.empty()) return Fail(err, file, parsed.Error);

  std::vector<uint8_t> contents;
  if (std::string error = ReadModuleFile(file, contents); !error.empty()) {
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
    if (std::string error = ReplaceModuleFile(file, changed); !error.empty()) {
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
