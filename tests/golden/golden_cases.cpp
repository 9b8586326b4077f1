#include "tests/golden/golden_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "testing/support/whole_file.h"

namespace golden {

namespace {

std::vector<Case> ReadList() {
  std::vector<Case> cases;
  std::istringstream list(Text("TESTLIST"));
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 3) {
      ADD_FAILURE() << "TESTLIST: not a case: " << line;
      continue;
    }
    cases.push_back(Case{fields[0], Path(fields[1]),
                         std::vector<std::string>(fields.begin() + 2, fields.end() - 1),
                         Path(fields.back())});
  }
  return cases;
}

}  // namespace

std::string Case::Option(std::string_view option, std::string_view otherwise) const {
  for (std::size_t i = 0; i + 1 < Options.size(); ++i) {
    if (Options[i] == option) return Options[i + 1];
  }
  return std::string(otherwise);
}

std::string Case::Arguments() const {
  std::string arguments;
  for (const std::string& option : Options) arguments += (arguments.empty() ? "" : " ") + option;
  return arguments;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = ReadList();
  return cases;
}

const Case& Named(std::string_view name) {
  for (const Case& c : Cases()) {
    if (c.Name == name) return c;
  }
  ADD_FAILURE() << "TESTLIST has no case " << name;
  static const Case none;
  return none;
}

std::string Path(std::string_view file) {
#if defined(_WIN32)
  // Wine shows the host's root as drive Z:.
  return "Z:" CAPI_GOLDEN_DIR "/" + std::string(file);
#else
  return CAPI_GOLDEN_DIR "/" + std::string(file);
#endif
}

std::string Text(std::string_view file) {
  const std::string path = Path(file);
  if (!std::filesystem::is_regular_file(path)) ADD_FAILURE() << "no file " << path;
  return support::ReadWholeFile(path);
}

std::string HexLines(std::string_view file) {
  std::istringstream lines(Text(file));
  std::string hex;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with('#')) hex += line + '\n';
  }
  return hex;
}

}  // namespace golden
