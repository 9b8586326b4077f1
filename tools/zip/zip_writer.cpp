#include "tools/zip/zip_writer.h"

#include <zlib.h>

namespace capi_zip {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kZip64End = 0x06064b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint16_t kDescriptorFollows = 0x0008;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kVersion = 20;       // deflate, data descriptors
constexpr uint16_t kVersionZip64 = 45;  // and Zip64
constexpr uint32_t kNone32 = 0xFFFFFFFF;

void U16(std::string& out, uint64_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
void U32(std::string& out, uint64_t value) {
  U16(out, value & 0xFFFF);
  U16(out, value >> 16 & 0xFFFF);
}
void U64(std::string& out, uint64_t value) {
  U32(out, value & 0xFFFFFFFF);
  U32(out, value >> 32);
}

// A size or offset in a field of 32 bits, or the mark that Zip64's extra field holds it.
uint64_t Field32(uint64_t value, bool inExtra) {
  return inExtra ? kNone32 : value;
}

}  // namespace

struct ZipWriter::Deflater {
  z_stream Stream{};
  bool Ready = false;
  Deflater() { Ready = deflateInit2(&Stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (Ready) deflateEnd(&Stream);
  }
};

ZipWriter::ZipWriter(ByteSink& sink) : sink_(sink), deflater_(std::make_unique<Deflater>()) {
  ok_ = deflater_->Ready;
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::Put(std::string_view bytes) {
  ok_ = ok_ && sink_.Write(bytes);
  written_ += bytes.size();
  return ok_;
}

bool ZipWriter::Begin(std::string_view name, const CivilTime& time, bool large) {
  Entry entry;
  entry.Name = name;
  entry.Time = static_cast<uint16_t>(time.Hour << 11 | time.Minute << 5 | time.Second / 2);
  entry.Date = static_cast<uint16_t>((time.Year - 1980) << 9 | time.Month << 5 | time.Day);
  entry.Large = large;
  entry.Offset = written_;
  entry.Crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  std::string header;
  U32(header, kLocalHeader);
  U16(header, large ? kVersionZip64 : kVersion);
  U16(header, kDescriptorFollows);
  U16(header, kDeflated);
  U16(header, entry.Time);
  U16(header, entry.Date);
  U32(header, 0);  // CRC and sizes follow the data
  U32(header, large ? kNone32 : 0);
  U32(header, large ? kNone32 : 0);
  U16(header, name.size());
  U16(header, large ? 20 : 0);
  header += name;
  if (large) {
    U16(header, kZip64Extra);
    U16(header, 16);
    U64(header, 0);
    U64(header, 0);
  }
  entries_.push_back(std::move(entry));
  ok_ = ok_ && deflateReset(&deflater_->Stream) == Z_OK;
  return Put(header);
}

bool ZipWriter::Deflate(std::string_view bytes, bool finish) {
  z_stream& stream = deflater_->Stream;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  char block[1 << 16];
  int result = Z_OK;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) return ok_ = false;
    const std::size_t produced = sizeof block - stream.avail_out;
    entries_.back().Compressed += produced;
    if (!Put(std::string_view(block, produced))) return false;
  } while (stream.avail_out == 0 || (finish && result != Z_STREAM_END));
  return ok_;
}

bool ZipWriter::Add(std::string_view bytes) {
  // Pieces that zlib's counts of 32 bits can take.
  constexpr std::size_t kMost = 1 << 30;
  while (ok_ && !bytes.empty()) {
    const std::string_view piece = bytes.substr(0, kMost);
    Entry& entry = entries_.back();
    entry.Crc = static_cast<uint32_t>(crc32(entry.Crc, reinterpret_cast<const Bytef*>(piece.data()),
                                            static_cast<uInt>(piece.size())));
    entry.Size += piece.size();
    if (!Deflate(piece, false)) return false;
    bytes.remove_prefix(piece.size());
  }
  return ok_;
}

bool ZipWriter::End() {
  if (!Deflate({}, true)) return false;
  const Entry& entry = entries_.back();
  std::string descriptor;
  U32(descriptor, kDataDescriptor);
  U32(descriptor, entry.Crc);
  if (entry.Large) {
    U64(descriptor, entry.Compressed);
    U64(descriptor, entry.Size);
  } else {
    U32(descriptor, entry.Compressed);
    U32(descriptor, entry.Size);
  }
  return Put(descriptor);
}

bool ZipWriter::Finish() {
  const uint64_t start = written_;
  bool zip64 = entries_.size() >= 0xFFFF;
  for (const Entry& entry : entries_) {
    const bool sizes = entry.Large || entry.Compressed >= kNone32 || entry.Size >= kNone32;
    const bool offset = entry.Offset >= kNone32;
    zip64 = zip64 || sizes || offset;
    std::string extra;
    if (sizes || offset) {
      U16(extra, kZip64Extra);
      U16(extra, (sizes ? 16 : 0) + (offset ? 8 : 0));
      if (sizes) {
        U64(extra, entry.Size);
        U64(extra, entry.Compressed);
      }
      if (offset) U64(extra, entry.Offset);
    }
    const uint16_t version = sizes || offset ? kVersionZip64 : kVersion;
    std::string header;
    U32(header, kCentralHeader);
    U16(header, version);  // made by: MS-DOS's attributes
    U16(header, version);
    U16(header, kDescriptorFollows);
    U16(header, kDeflated);
    U16(header, entry.Time);
    U16(header, entry.Date);
    U32(header, entry.Crc);
    U32(header, Field32(entry.Compressed, sizes));
    U32(header, Field32(entry.Size, sizes));
    U16(header, entry.Name.size());
    U16(header, extra.size());
    U16(header, 0);  // comment
    U16(header, 0);  // disk
    U16(header, 0);  // internal attributes
    U32(header, 0);  // external attributes
    U32(header, Field32(entry.Offset, offset));
    header += entry.Name;
    header += extra;
    if (!Put(header)) return false;
  }
  const uint64_t size = written_ - start;
  zip64 = zip64 || start >= kNone32 || size >= kNone32;
  std::string end;
  if (zip64) {
    const uint64_t at = written_;
    U32(end, kZip64End);
    U64(end, 44);  // the record's size after this field
    U16(end, kVersionZip64);
    U16(end, kVersionZip64);
    U32(end, 0);
    U32(end, 0);
    U64(end, entries_.size());
    U64(end, entries_.size());
    U64(end, size);
    U64(end, start);
    U32(end, kZip64Locator);
    U32(end, 0);
    U64(end, at);
    U32(end, 1);
  }
  const uint64_t count = zip64 ? 0xFFFF : entries_.size();
  U32(end, kEnd);
  U16(end, 0);
  U16(end, 0);
  U16(end, count);
  U16(end, count);
  U32(end, Field32(size, zip64));
  U32(end, Field32(start, zip64));
  U16(end, 0);  // comment
  return Put(end);
}

}  // namespace capi_zip
