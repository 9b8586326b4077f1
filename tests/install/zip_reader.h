// Reads back a zip archive as capi-install collect writes it: the entries its central
// directory lists (Zip64's records too), each inflated by zlib and checked against its CRC.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace capi_zip {

struct ZipEntry {
  std::string Name;
  std::string Contents;
  bool Zip64 = false;  // its sizes are in Zip64's extra field
};

// None, with WHY, when ARCHIVE is not such a zip or an entry does not read back whole.
std::optional<std::vector<ZipEntry>> ReadZip(std::string_view archive, std::string& why);

}  // namespace capi_zip
