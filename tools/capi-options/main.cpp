#include <string_view>
#include <vector>

#include "tools/capi-options/options_command.h"
#include "tools/common/console.h"
#include "tools/common/tool_main.h"

int ToolMain(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  tool::ConsoleStream out(stdout);
  tool::ConsoleStream err(stderr);
  return capi_options::RunOptionsCommand(views, out, err);
}
