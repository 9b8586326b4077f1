// Exit statuses of capi-install, and the lines of a refusal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace capi_install {

inline constexpr int ExitDone = 0;
inline constexpr int ExitRefused = 1;    // refused, or failed and undone: nothing changed
inline constexpr int ExitUsage = 2;      // bad command line; nothing changed
inline constexpr int ExitNotUndone = 3;  // a failed change could not be taken back in full

// One line for each reason, each naming its file.
inline int Refuse(std::ostream& err, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) err << "capi-install: " << line << "; nothing changed\n";
  return ExitRefused;
}

}  // namespace capi_install
