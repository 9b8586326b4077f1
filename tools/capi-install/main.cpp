#include <iostream>
#include <string_view>
#include <vector>

#include "tools/capi-install/install_command.h"
#include "tools/capi-install/install_system_win32.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Win32System system;
  return RunInstallCommand(arguments, system, std::cout, std::cerr);
}
