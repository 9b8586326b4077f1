// The entry of every tool: main (wmain on Windows) hands ToolMain the arguments after the
// program's name in UTF-8. On Windows they come from the wide command line, so that no
// name passes through the ANSI code page and its best-fit mapping ("Ω" read as "O").
#pragma once

#include <string>
#include <vector>

// Defined by each tool; returns the exit status.
int ToolMain(const std::vector<std::string>& arguments);
