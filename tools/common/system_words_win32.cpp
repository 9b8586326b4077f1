#include <windows.h>

#include "tools/common/system_words.h"
#include "tools/common/utf8.h"

namespace tool {

std::string SystemWords(unsigned long error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, 512, nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                        text[length - 1] == L'.' || text[length - 1] == L' ')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(error);
  return Utf8(std::wstring_view(text, length));
}

}  // namespace tool
