// Holds a file for the capi-install tests under Wine, as a running program does, until its
// standard input ends:
//   install_helper open FILE   an open handle that shares reading only
//   install_helper load FILE   the file loaded as a module
// Prints "ready" once it holds the file.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: install_helper open|load FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  HANDLE file = INVALID_HANDLE_VALUE;
  HMODULE module = nullptr;
  if (mode == "open") {
    file = CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (mode == "load") {
    module = LoadLibraryA(argv[2]);
  }
  if (file == INVALID_HANDLE_VALUE && module == nullptr) {
    std::fprintf(stderr, "install_helper: cannot %s %s: error %lu\n", argv[1], argv[2],
                 GetLastError());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  char received;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &received, 1, &got, nullptr) && got != 0) {
  }
  if (module != nullptr) FreeLibrary(module);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}
