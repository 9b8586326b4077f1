// The files of the Wine tests of the built module: the built ones, which main takes from
// the command line, and those of this build's module (capi/module.h).
#pragma once

#include <string>

#include "capi/module.h"

namespace wine {

inline std::string tracerFile;  // the built module
inline std::string simFile;     // the simulated library
inline std::string bareFile;    // the simulated library without the eleven entry points

inline const char* const kProtocol = capi::kThisModule.ProtocolPath.data();
inline const std::string kModuleName(capi::kThisModule.ModuleName);
inline const std::string kOriginalName(capi::kThisModule.OriginalName);

// ctest hands over host paths; Wine shows the host's root as drive Z:.
inline std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace wine
