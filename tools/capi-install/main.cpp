#include <string_view>
#include <vector>

#include "tools/capi-install/install_command.h"
#include "tools/capi-install/install_system_win32.h"
#include "tools/common/console.h"
#include "tools/common/tool_main.h"

int ToolMain(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  tool::ConsoleStream out(stdout);
  tool::ConsoleStream err(stderr);
  capi_install::Win32System system;
  return capi_install::RunInstallCommand(views, system, out, err);
}
