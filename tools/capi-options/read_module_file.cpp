#include "tools/capi-options/module_file.h"

#include "tools/common/pe_header.h"

namespace capi_options {

std::string CheckModuleStart(std::span<const uint8_t> start, uint64_t size) {
  if (!PeMachine(start)) return "not a DLL (no PE header)";
  if (size > kLargestModule) {
    return "larger than a DLL can be (" + std::to_string(size) + " bytes; Windows loads at most " +
           std::to_string(kLargestModule) + ")";
  }
  return {};
}

}  // namespace capi_options
