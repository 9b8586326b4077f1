// A zip archive as Windows opens it (PKWARE's APPNOTE), written as it goes: each entry
// deflated by zlib, its CRC and sizes in a data descriptor after it, Zip64's records where an
// entry may reach 4 GiB or an offset does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A time as a calendar and a clock show it, in local time: as a zip stores it.
struct CivilTime {
  int Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

// Where a zip is written, piece by piece.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(std::string_view bytes) = 0;
};

namespace capi_zip {

class ZipWriter {
 public:
  explicit ZipWriter(ByteSink& sink);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts an entry. LARGE: it may reach 4 GiB, so its sizes are kept in Zip64's form.
  // Every call returns false once a write has failed.
  bool Begin(std::string_view name, const CivilTime& time, bool large);
  bool Add(std::string_view bytes);
  bool End();
  // Writes the central directory: the archive is complete.
  bool Finish();

  // An entry this large is LARGE: deflate may add a little to what it cannot compress.
  static constexpr uint64_t kLargeFrom = 0xF0000000;

 private:
  struct Entry {
    std::string Name;
    uint16_t Time = 0, Date = 0;
    bool Large = false;
    uint32_t Crc = 0;
    uint64_t Compressed = 0, Size = 0, Offset = 0;
  };
  struct Deflater;

  bool Put(std::string_view bytes);
  bool Deflate(std::string_view bytes, bool finish);

  ByteSink& sink_;
  std::unique_ptr<Deflater> deflater_;
  std::vector<Entry> entries_;
  uint64_t written_ = 0;
  bool ok_ = true;
};

}  // namespace capi_zip
