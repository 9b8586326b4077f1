// Files and runs for the capi-options tests: a private folder, fixture modules, copies
// of the built CAPI2032.dll, and the command run in-process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/support/option_bytes.h"
#include "testing/support/scratch_folder.h"
#include "tools/capi-options/option_records.h"

namespace capi_options {

using Bytes = std::vector<uint8_t>;

// A new empty folder for one test, removed with its contents.
class TestFolder : public support::ScratchFolder {
 public:
  TestFolder() : ScratchFolder("capi-options-test") {}
};

Bytes ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes);

// The start of a 32-bit PE file: "MZ", its header's offset, "PE" and the machine.
Bytes PeStart();

// A blob with every option's record, value bytes as given, at odd offsets among filler and
// near-miss records, after a PE header; Offsets says where the value bytes are.
struct FixtureModule {
  Bytes Contents;
  OptionOffsets Offsets;
};
FixtureModule MakeFixtureModule(const support::OptionBytes& bytes = {});

// The built CAPI2032.dll, or with `sixtyFour` CAPI2064.dll, copied to FILE; false (with
// the reason in a skip message) when there is none.
bool CopyBuiltModule(const std::filesystem::path& file, std::string& missing,
                     bool sixtyFour = false);

struct ToolRun {
  int Status;
  std::string Out;
  std::string Err;
};
// The command with ARGUMENTS (without the program name), or with FILE and SETTINGS.
ToolRun RunTool(const std::vector<std::string>& arguments);
ToolRun RunTool(const std::filesystem::path& file, const std::vector<std::string>& settings);

// The lines shown for the given stored bytes.
std::string ExpectedLines(const std::string& traceAll, const std::string& traceData,
                          const std::string& closeProt,
                          const std::string& traceContext = "0 (byte 0x00)",
                          const std::string& protLimit = "0 (byte 0x00)");

}  // namespace capi_options
