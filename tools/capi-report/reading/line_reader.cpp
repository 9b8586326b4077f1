#include "tools/capi-report/reading/line_reader.h"

#include <cstring>

namespace capi_report {
namespace {

constexpr std::size_t kBlock = 4 << 20;

std::string_view WithoutCr(std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

LineReader::LineReader(std::FILE* file, uint32_t linesBefore)
    : file_(file), buffer_(kBlock + kLineKept), number_(linesBefore) {}

bool LineReader::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += n;
  bytesRead_ += n;
  if (n == 0) {
    eof_ = true;
    failed_ = std::ferror(file_) != 0;
    return false;
  }
  if (atStart_ && end_ >= 3) {
    atStart_ = false;
    if (std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) begin_ = 3;
  }
  return true;
}

bool LineReader::Next(Line& line) {
  while (true) {
    const char* data = buffer_.data();
    const void* found = std::memchr(data + begin_ + scanned_, '\n', end_ - begin_ - scanned_);
    if (found != nullptr) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      line.Text = WithoutCr(std::string_view(data + begin_, at - begin_));
      line.Length = line.Text.size();
      line.Text = line.Text.substr(0, kLineKept);
      line.Terminated = true;
      line.Number = ++number_;
      begin_ = at + 1;
      scanned_ = 0;
      return true;
    }
    scanned_ = end_ - begin_;
    if (scanned_ > kLineKept) {
      SkipLongLine(line);
      return true;
    }
    if (!Fill()) {
      // A short file may still hold a byte order mark and nothing else.
      if (atStart_ && end_ - begin_ == 3 && std::memcmp(data + begin_, "\xEF\xBB\xBF", 3) == 0) {
        begin_ = end_;
      }
      atStart_ = false;
      if (begin_ == end_) return false;
      line.Text = std::string_view(data + begin_, end_ - begin_);
      line.Length = line.Text.size();
      line.Text = line.Text.substr(0, kLineKept);
      line.Terminated = false;
      line.Number = ++number_;
      begin_ = end_;
      scanned_ = 0;
      return true;
    }
  }
}

void LineReader::SkipLongLine(Line& line) {
  longLine_.assign(buffer_.data() + begin_, kLineKept);
  uint64_t length = end_ - begin_;
  char last = buffer_[end_ - 1];
  begin_ = end_ = scanned_ = 0;
  line.Terminated = false;
  while (Fill()) {
    const void* found = std::memchr(buffer_.data(), '\n', end_);
    if (found == nullptr) {
      length += end_;
      last = buffer_[end_ - 1];
      begin_ = end_ = 0;
      continue;
    }
    const std::size_t at =
        static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
    length += at;
    if (at > 0) last = buffer_[at - 1];
    begin_ = at + 1;
    line.Terminated = true;
    break;
  }
  if (line.Terminated && last == '\r') length -= 1;
  line.Text = longLine_;
  line.Length = length;
  line.Number = ++number_;
}

}  // namespace capi_report
