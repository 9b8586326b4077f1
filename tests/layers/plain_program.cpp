// A program of the same toolchain and runtime as the tools, that loads no library:
// what its imports hold, the runtime brings.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    while (std::getline(in, line)) std::cout << line << '\n';
  }
  std::fprintf(stderr, "%d\n", argc);
  return 0;
}
