#include "tools/common/tool_main.h"

#if defined(_WIN32)
#include "tools/common/utf8.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(tool::Utf8(argv[i]));
  return ToolMain(arguments);
}
#else
int main(int argc, char** argv) {
  return ToolMain(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
