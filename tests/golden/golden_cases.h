// The worked examples of tests/golden, listed in TESTLIST one case a line: its name,
// its input (messages in hex, as capi-decode reads them), the options it is run with
// (capi-decode's) and the file of the text expected of it (LF line ends).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

struct Case {
  std::string Name;
  std::string Input;  // the files' paths
  std::vector<std::string> Options;
  std::string Expected;

  // The value given after `option` ("--ticks"), or `otherwise`.
  std::string Option(std::string_view option, std::string_view otherwise) const;
  // The options as one command line's arguments.
  std::string Arguments() const;
};

// Every case of TESTLIST, in its order.
const std::vector<Case>& Cases();
// The case of that name; a failed test and an empty case if there is none.
const Case& Named(std::string_view name);
// The path of a file beside TESTLIST.
std::string Path(std::string_view file);
// A file beside TESTLIST, whole; a failed test if there is none.
std::string Text(std::string_view file);

// An input file beside TESTLIST without its comments: the lines of hex.
std::string HexLines(std::string_view file);

// For parameterized tests: a case shown and named by its name.
inline void PrintTo(const Case& c, std::ostream* out) {
  *out << c.Name;
}
inline std::string NameOf(const ::testing::TestParamInfo<Case>& param) {
  return param.param.Name;
}

}  // namespace golden
