#include "tools/capi-report/text_sink.h"

namespace capi_report {

bool TextSink::Flush() {
  if (!buffer_.empty()) {
    if (text_ != nullptr) {
      text_->append(buffer_);
    } else if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
  }
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

// Length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  uint32_t low = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf8(std::string_view text, std::string& out) {
  std::size_t plain = 0;  // start of the run not yet appended
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (const std::size_t n = Utf8Length(text, i); n != 0) {
      i += n;
      continue;
    }
    out.append(text.substr(plain, i - plain));
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
    plain = ++i;
  }
  out.append(text.substr(plain));
}

namespace {

void Escape(TextSink& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char text[] = {'\\', 'u', '0', '0', kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
  out << std::string_view(text, sizeof text);
}

}  // namespace

void WriteJsonString(TextSink& out, std::string_view text, bool inScript) {
  out << '"';
  std::size_t plain = 0;  // start of the run not yet written
  const auto flushRun = [&](std::size_t end) {
    if (end > plain) out << text.substr(plain, end - plain);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' &&
        !(inScript && c == '<' && i + 1 < text.size() &&
          (text[i + 1] == '/' || text[i + 1] == '!'))) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const std::size_t n = Utf8Length(text, i); n != 0) {
        i += n;
        continue;
      }
    }
    flushRun(i);
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        Escape(out, c);  // control characters, '<' in a script, Latin-1 bytes
    }
    plain = ++i;
  }
  flushRun(text.size());
  out << '"';
}

}  // namespace capi_report
