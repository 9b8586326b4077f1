#include <new>

#include "tools/capi-options/whole_file.h"
#include "tools/common/pe_header.h"

namespace capi_options {

std::string ReadWholeContents(uint64_t size, const ReadInto& readInto,
                              std::vector<uint8_t>& contents) {
  contents.assign(PeHeaderReach, 0);
  if (std::string error = readInto(contents, 0); !error.empty()) return error;
  if (!PeMachine(contents)) return "not a DLL (no PE header)";
  if (size > kLargestModule) {
    return "larger than a DLL can be (" + std::to_string(size) + " bytes; Windows loads at most " +
           std::to_string(kLargestModule) + ")";
  }
  const std::size_t start = contents.size();
  try {
    contents.resize(static_cast<std::size_t>(size) + 1);  // one more: a file that grew
  } catch (const std::bad_alloc&) {
    return "cannot read: no memory for its " + std::to_string(size) + " bytes";
  }
  if (std::string error = readInto(contents, start); !error.empty()) return error;
  if (contents.size() > size) return "cannot read: it grows while it is read";
  return {};
}

}  // namespace capi_options
