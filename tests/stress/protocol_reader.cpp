#include "tests/stress/protocol_reader.h"

#include <algorithm>

namespace {

constexpr std::size_t kChunk = 1 << 20;
// The longest answer line of CAPI_INSTALLED: FALSE and the context of a call record.
constexpr std::size_t kAnswerMost = 128;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Length of the answer line of CAPI_INSTALLED at the start of `text`, "TRUE" or "FALSE",
// with or without a context (TraceContext 1), and its line end; 0 if there is none.
std::size_t AnswerLength(std::string_view text) {
  for (std::string_view word : {"TRUE", "FALSE"}) {
    if (!StartsWith(text, word)) continue;
    const std::string_view rest = text.substr(word.size());
    if (StartsWith(rest, "\r\n")) return word.size() + 2;
    const std::size_t end = rest.find("\r\n");
    if (StartsWith(rest, "  [pid ") && end != std::string_view::npos && rest[end - 1] == ']') {
      return word.size() + end + 2;
    }
  }
  return 0;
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
  while (Size() < from + 18 + kAnswerMost && Fill()) {
  }
  // CAPI_INSTALLED writes its line as two records, the first without a line end.
  if (StartsWith(At(from, 18), "\r\nCAPI_INSTALLED: ")) {
    return from + 18 + AnswerLength(At(from + 18, kAnswerMost));
  }
  if (const std::size_t answer = AnswerLength(At(from, kAnswerMost)); answer != 0) {
    return from + answer;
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

// The second record of CAPI_INSTALLED ends the record it lands in, when another
// process wrote between the two.
uint64_t ProtocolReader::BeforeAnswer(uint64_t from, uint64_t end) const {
  const std::string_view record = At(from, static_cast<std::size_t>(end - from));
  for (std::size_t at = record.find("\r\n", 2); at != std::string_view::npos;
       at = record.find("\r\n", at + 2)) {
    if (AnswerLength(record.substr(at + 2)) != 0) return from + at + 2;
  }
  return end;
}

std::string_view ProtocolReader::Next() {
  AtEnd();
  const uint64_t from = position_;
  keep_ = from;
  const uint64_t end = BeforeAnswer(from, RecordEnd(from));
  // Whether more follows is known now, and not by a read that moves the buffer.
  while (end >= Size() && Fill()) {
  }
  final_ = end >= Size();
  position_ = end;
  last_ = from;
  return At(from, static_cast<std::size_t>(end - from));
}
