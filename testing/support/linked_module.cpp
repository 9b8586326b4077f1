#include "testing/support/linked_module.h"

#include <stdlib.h>

#include "interposer/module_entry.h"
#include "interposer/option_block.h"
#include "testing/fake_platform/fake_platform.h"

namespace support {

void SetModuleOptions(const OptionBytes& bytes) {
  const std::array<uint8_t, capi::kOptionCount> values = bytes.InOrder();
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    interposer::OptionBlock[i][capi::kOptions[i].ValueIndex()] = static_cast<char>(values[i]);
  }
}

void LoadModuleAfresh(const std::string& protocolPath, const OptionBytes& bytes) {
  interposer::ResetModuleState();
  setenv("CAPI2032_PRT", protocolPath.c_str(), 1);
  fake::Reset();
  SetModuleOptions(bytes);
}

void UnloadModule() {
  interposer::ResetModuleState();
  SetModuleOptions({});
  unsetenv("CAPI2032_PRT");
}

}  // namespace support
