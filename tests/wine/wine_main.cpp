// wine_entry_tests MODULE LIBRARY BARE_LIBRARY: the built module, the simulated library and
// the one that lacks every entry point, as ctest hands them over; or a child of a test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/wine/wine_main.h"
#include "tests/wine/wine_paths.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "limit-child") return LimitChild(argv[2]);
  if (argc == 4 && std::string_view(argv[1]) == "--child") {
    return RunChild(argv[2], std::atoi(argv[3]));
  }
  testing::InitGoogleTest(&argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: wine_entry_tests MODULE LIBRARY BARE_LIBRARY\n");
    return 2;
  }
  wine::tracerFile = wine::WindowsPath(argv[1]);
  wine::simFile = wine::WindowsPath(argv[2]);
  wine::bareFile = wine::WindowsPath(argv[3]);
  return RUN_ALL_TESTS();
}
