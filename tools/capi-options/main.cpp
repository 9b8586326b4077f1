#include <iostream>
#include <string_view>
#include <vector>

#include "tools/capi-options/options_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return capi_options::RunOptionsCommand(arguments, std::cout, std::cerr);
}
