// Reads a protocol file record by record without holding all of it: a record is
// its leading CR LF and its lines, up to the empty line that starts the next one;
// the two records of CAPI_INSTALLED come as one when they stand together.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class ProtocolReader {
 public:
  // Reads [from, to) of the file.
  explicit ProtocolReader(const std::string& path, uint64_t from = 0, uint64_t to = UINT64_MAX);
  ~ProtocolReader();
  ProtocolReader(const ProtocolReader&) = delete;
  ProtocolReader& operator=(const ProtocolReader&) = delete;

  bool Opened() const { return file_ != nullptr; }
  bool AtEnd();
  // The next record, valid until the next call.
  std::string_view Next();
  // True when the record that Next handed out last ends the file (or the part).
  bool Final() const { return final_; }
  // File offset of the record that Next handed out last.
  uint64_t Offset() const { return last_; }
  uint64_t Size() const { return base_ + buffer_.size(); }

 private:
  // End (file offset) of the record that starts at `from`.
  uint64_t RecordEnd(uint64_t from);
  bool Fill();  // reads more, keeps what lies from keep_ on; false at the end
  std::string_view At(uint64_t from, std::size_t length) const {
    return std::string_view(buffer_).substr(from - base_, length);
  }

  std::FILE* file_;
  std::string buffer_;  // the file from offset base_ on
  uint64_t base_ = 0;
  uint64_t position_ = 0;
  uint64_t last_ = 0;
  uint64_t keep_ = 0;
  uint64_t to_;
  bool eof_ = false;
  bool final_ = false;
};
