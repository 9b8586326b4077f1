#include "tests/options/options_test_support.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

#include "testing/support/whole_file.h"
#include "tools/capi-options/options_command.h"

namespace capi_options {

namespace fs = std::filesystem;

Bytes ReadBytes(const fs::path& file) {
  const std::string bytes = support::ReadWholeFile(file);
  if (bytes.size() != fs::file_size(file)) throw std::runtime_error("cannot read " + file.string());
  return Bytes(bytes.begin(), bytes.end());
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!support::WriteWholeFile(file, text))
    throw std::runtime_error("cannot write " + file.string());
}

namespace {

void Append(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void AppendFiller(Bytes& bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<uint8_t>(0x41 + (i * 7) % 23));
}

// Returns the offset of the value byte.
std::size_t AppendRecord(Bytes& bytes, std::string_view marker, uint8_t value) {
  Append(bytes, marker);
  bytes.push_back(value);
  const std::size_t offset = bytes.size() - 1;
  bytes.push_back(']');
  bytes.push_back(0);
  return offset;
}

}  // namespace

Bytes PeStart() {
  Bytes bytes(0x40);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  Append(bytes, std::string_view("PE\0\0\x4c\x01", 6));
  return bytes;
}

FixtureModule MakeFixtureModule(const support::OptionBytes& bytes) {
  using namespace std::string_view_literals;
  FixtureModule fixture;
  Bytes& out = fixture.Contents;
  out = PeStart();
  AppendFiller(out, 3);
  // Near misses, none of them a record: two value bytes, no NUL, another case.
  Append(out, "[TraceAll=12]\0"sv);
  Append(out, "[TraceData=\x01]x"sv);
  Append(out, "[closeprot=\x01]\0"sv);
  // The records last to first, each after filler of its own length and its marker alone,
  // the first after a record of its option with two value bytes.
  const std::array<uint8_t, capi::kOptionCount> values = bytes.InOrder();
  for (std::size_t n = 0; n < capi::kOptionCount; ++n) {
    const std::size_t i = capi::kOptionCount - 1 - n;
    const std::string_view marker = capi::kOptions[i].Marker;
    AppendFiller(out, 1 + (n * 4093) % 1009);
    Append(out, marker);
    if (i == 0) {
      Append(out, marker);
      Append(out, "\x01\x01]\0"sv);
    }
    fixture.Offsets[i] = AppendRecord(out, marker, values[i]);
  }
  // A record cut off by the end of the file.
  Append(out, "[TraceAll=\x01]"sv);
  return fixture;
}

bool CopyBuiltModule(const fs::path& file, std::string& missing, bool sixtyFour) {
  const fs::path built = sixtyFour ? CAPI_TEST_DLL64 : CAPI_TEST_DLL;
  if (!fs::exists(built)) {
    missing = "no built module at " + built.string();
    return false;
  }
  fs::copy_file(built, file);
  return true;
}

ToolRun RunTool(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunOptionsCommand(views, out, err);
  return {status, out.str(), err.str()};
}

ToolRun RunTool(const fs::path& file, const std::vector<std::string>& settings) {
  std::vector<std::string> arguments{file.string()};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  return RunTool(arguments);
}

std::string ExpectedLines(const std::string& traceAll, const std::string& traceData,
                          const std::string& closeProt, const std::string& traceContext,
                          const std::string& protLimit) {
  return "TraceAll=" + traceAll + "\nTraceData=" + traceData + "\nCloseProt=" + closeProt +
         "\nTraceContext=" + traceContext + "\nProtLimit=" + protLimit + "\n";
}

}  // namespace capi_options
