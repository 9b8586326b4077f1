#include "tests/install/zip_reader.h"

#include <zlib.h>

#include <cstdint>

namespace capi_zip {

namespace {

uint64_t Little(std::string_view bytes, std::size_t at, int size) {
  uint64_t value = 0;
  for (int i = size; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

constexpr uint64_t kNone32 = 0xFFFFFFFF;

bool Inflate(std::string_view compressed, std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  char block[1 << 16];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(block, sizeof block - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END && stream.avail_in == 0;
}

}  // namespace

std::optional<std::vector<ZipEntry>> ReadZip(std::string_view zip, std::string& why) {
  const std::size_t end = zip.size() < 22 ? std::string_view::npos : zip.rfind("PK\5\6");
  if (end == std::string_view::npos || zip.size() - end < 22) {
    why = "no end of central directory";
    return std::nullopt;
  }
  uint64_t count = Little(zip, end + 10, 2);
  uint64_t at = Little(zip, end + 16, 4);
  if (at == kNone32) {
    const std::size_t locator = end - 20;
    if (end < 20 || zip.substr(locator, 4) != "PK\6\7") {
      why = "no Zip64 locator";
      return std::nullopt;
    }
    const uint64_t record = Little(zip, locator + 8, 8);
    if (zip.substr(record, 4) != "PK\6\6") {
      why = "no Zip64 end record";
      return std::nullopt;
    }
    count = Little(zip, record + 32, 8);
    at = Little(zip, record + 48, 8);
  }
  std::vector<ZipEntry> entries;
  for (uint64_t n = 0; n < count; ++n) {
    if (zip.substr(at, 4) != "PK\1\2") {
      why = "central header " + std::to_string(n) + " missing";
      return std::nullopt;
    }
    const uint32_t crc = static_cast<uint32_t>(Little(zip, at + 16, 4));
    uint64_t compressed = Little(zip, at + 20, 4), size = Little(zip, at + 24, 4);
    const std::size_t nameLength = Little(zip, at + 28, 2), extraLength = Little(zip, at + 30, 2);
    const std::size_t commentLength = Little(zip, at + 32, 2);
    uint64_t offset = Little(zip, at + 42, 4);
    ZipEntry entry;
    entry.Name = zip.substr(at + 46, nameLength);
    // Zip64's extra field holds, in this order, those fields that are 0xFFFFFFFF.
    const std::string_view extra = zip.substr(at + 46 + nameLength, extraLength);
    if (extra.size() >= 4 && Little(extra, 0, 2) == 1) {
      std::size_t field = 4;
      for (uint64_t* value : {&size, &compressed, &offset}) {
        if (*value == kNone32) {
          *value = Little(extra, field, 8);
          field += 8;
          entry.Zip64 = true;
        }
      }
    }
    if (zip.substr(offset, 4) != "PK\3\4") {
      why = entry.Name + ": no local header";
      return std::nullopt;
    }
    const uint64_t data = offset + 30 + Little(zip, offset + 26, 2) + Little(zip, offset + 28, 2);
    if (!Inflate(zip.substr(data, compressed), entry.Contents) || entry.Contents.size() != size ||
        crc32(0, reinterpret_cast<const Bytef*>(entry.Contents.data()),
              static_cast<uInt>(entry.Contents.size())) != crc) {
      why = entry.Name + ": does not inflate to its size and CRC";
      return std::nullopt;
    }
    entries.push_back(std::move(entry));
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

}  // namespace capi_zip
