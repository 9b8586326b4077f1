#include "tools/common/console.h"

#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "tools/common/utf8.h"
#endif

namespace tool {

void WriteText(std::FILE* stream, std::string_view text) {
#if defined(_WIN32)
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::fflush(stream);
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
#endif
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

LineBuffer::int_type LineBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  text_ += traits_type::to_char_type(c);
  if (c == '\n') sync();
  return c;
}

std::streamsize LineBuffer::xsputn(const char* text, std::streamsize count) {
  text_.append(text, static_cast<std::size_t>(count));
  if (std::memchr(text, '\n', static_cast<std::size_t>(count)) != nullptr) sync();
  return count;
}

int LineBuffer::sync() {
  if (!text_.empty()) WriteText(stream_, text_);
  text_.clear();
  return 0;
}

}  // namespace tool
