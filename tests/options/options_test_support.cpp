#include "tests/options/options_test_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "tools/capi-options/options_command.h"

namespace capi_options {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  const fs::path base = fs::temp_directory_path();
  for (unsigned n = 0;; ++n) {
    path_ = base / ("capi-options-test-" + std::to_string(n));
    if (fs::create_directory(path_)) return;
  }
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> TestFolder::Entries() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  Bytes bytes(fs::file_size(file));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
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

FixtureModule MakeFixtureModule(uint8_t traceAll, uint8_t traceData, uint8_t closeProt,
                                uint8_t traceContext, uint8_t protLimit) {
  using namespace std::string_view_literals;
  FixtureModule fixture;
  Bytes& bytes = fixture.Contents;
  bytes = PeStart();
  AppendFiller(bytes, 3);
  // Near misses, none of them a record: two value bytes, no NUL, another case.
  Append(bytes, "[TraceAll=12]\0"sv);
  Append(bytes, "[TraceData=\x01]x"sv);
  Append(bytes, "[closeprot=\x01]\0"sv);
  fixture.Offsets[1] = AppendRecord(bytes, "[TraceData="sv, traceData);
  AppendFiller(bytes, 1001);
  fixture.Offsets[0] = AppendRecord(bytes, "[TraceAll="sv, traceAll);
  AppendFiller(bytes, 4093);
  // The marker right before the record, without its value byte and "]".
  Append(bytes, "[CloseProt="sv);
  fixture.Offsets[2] = AppendRecord(bytes, "[CloseProt="sv, closeProt);
  AppendFiller(bytes, 17);
  // A record with two value bytes.
  Append(bytes, "[TraceContext=\x01\x01]\0"sv);
  fixture.Offsets[3] = AppendRecord(bytes, "[TraceContext="sv, traceContext);
  AppendFiller(bytes, 5);
  fixture.Offsets[4] = AppendRecord(bytes, "[ProtLimit="sv, protLimit);
  // A record cut off by the end of the file.
  Append(bytes, "[TraceAll=\x01]"sv);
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
