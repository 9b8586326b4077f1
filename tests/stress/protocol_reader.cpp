#include "tests/stress/protocol_reader.h"

#include <algorithm>

namespace {

constexpr std::size_t kChunk = 1 << 20;
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ProtocolReader::ProtocolReader(const std::string& path, uint64_t from, uint64_t to)
    : file_(std::fopen(path.c_str(), "rb")),
      base_(from),
      position_(from),
      last_(from),
      keep_(from),
      to_(to) {
  if (file_ != nullptr && from != 0 && std::fseek(file_, static_cast<long>(from), SEEK_SET) != 0) {
    eof_ = true;
  }
}

ProtocolReader::~ProtocolReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool ProtocolReader::Fill() {
  if (eof_ || file_ == nullptr) return false;
  if (keep_ - base_ > kChunk) {
    buffer_.erase(0, static_cast<std::size_t>(keep_ - base_));
    base_ = keep_;
  }
  const std::size_t had = buffer_.size();
  const uint64_t left = to_ - Size();
  const std::size_t want = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
  buffer_.resize(had + want);
  const std::size_t got = want == 0 ? 0 : std::fread(buffer_.data() + had, 1, want, file_);
  buffer_.resize(had + got);
  if (got == 0) eof_ = true;
  return got != 0;
}

bool ProtocolReader::AtEnd() {
  while (position_ >= Size()) {
    if (!Fill()) return true;
  }
  return false;
}

uint64_t ProtocolReader::RecordEnd(uint64_t from) {
  while (Size() < from + 20 && Fill()) {
  }
  // The profile record ends with an empty line of its own.
  const bool profile = StartsWith(At(from, 20), "\r\nCAPI_GET_PROFILE: ");
  const uint64_t tail = profile ? 4 : 2;
  uint64_t searchFrom = from + 2;
  for (;;) {
    const std::size_t found =
        buffer_.find("\r\n\r\n", static_cast<std::size_t>(searchFrom - base_));
    if (found != std::string::npos && (base_ + found + tail <= Size() || eof_)) {
      return std::min(base_ + found + tail, Size());
    }
    if (found == std::string::npos) searchFrom = std::max(searchFrom, Size() < 3 ? 0 : Size() - 3);
    if (!Fill())
      return found != std::string::npos ? std::min(base_ + found + tail, Size()) : Size();
  }
}

std::string_view ProtocolReader::Next() {
  AtEnd();
  const uint64_t from = position_;
  keep_ = from;
  const uint64_t end = RecordEnd(from);
  // Whether more follows is known now, and not by a read that moves the buffer.
  while (end >= Size() && Fill()) {
  }
  final_ = end >= Size();
  position_ = end;
  last_ = from;
  return At(from, static_cast<std::size_t>(end - from));
}
