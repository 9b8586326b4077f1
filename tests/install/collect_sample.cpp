// capi-install collect on the fake Windows with given protocols in the place of the
// modules' protocol files, the zip written out, for tests/redact/redacted_samples.py:
//   collect_sample OUT.zip PATH=FILE...     (PATH: c:\capi2032.prt, c:\capi2064.1.prt, ...)
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/fake_system.h"
#include "tools/capi-install/install_command.h"

using namespace capi_install;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: collect_sample OUT.zip PATH=FILE...\n";
    return 2;
  }
  FakeSystem system;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    std::ifstream in(argument.substr(equals + 1), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string bytes = contents.str();
    system.Put(argument.substr(0, equals), Bytes(bytes.begin(), bytes.end()));
  }
  const std::vector<std::string_view> collect = {"collect", "C:\\support.zip"};
  const int status = RunInstallCommand(collect, system, std::cout, std::cerr);
  const Bytes zip = system.Contents("C:\\support.zip");
  std::ofstream(argv[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  return status;
}
