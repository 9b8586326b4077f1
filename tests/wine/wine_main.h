// The child processes that the Wine tests of the built module start from their own
// program (wine_main.cpp), each given its part of the command line.
#pragma once

#include <string>

// Under a limit: another process writing 30 MiB of records through the module at MODULE.
int LimitChild(const char* module);
// TraceContext: child INDEX's calls through the module in FOLDER from two threads.
int RunChild(const std::string& folder, int index);
