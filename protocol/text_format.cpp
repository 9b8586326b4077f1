#include "protocol/text_format.h"

#include <climits>
#include <cstring>

namespace {

// Widths beyond this go to vsnprintf, which also reports a text longer than INT_MAX.
constexpr int kWidthLimit = 1 << 20;

// Copies what fits and counts what does not.
class Output {
 public:
  Output(char* out, std::size_t size) : at_(out), limit_(size > 0 ? out + size - 1 : out) {}

  void Put(const char* text, std::size_t length) {
    if (length <= static_cast<std::size_t>(limit_ - at_)) {
      std::memcpy(at_, text, length);
      at_ += length;
    } else {
      PutCut(text, length);
    }
  }
  void Put(char c) {
    if (at_ != limit_) {
      *at_++ = c;
    } else {
      lost_ += 1;
    }
  }
  void Fill(char c, std::size_t count) {
    const std::size_t n = count < static_cast<std::size_t>(limit_ - at_) ? count : limit_ - at_;
    std::memset(at_, c, n);
    at_ += n;
    lost_ += count - n;
  }
  // Ends the text with a NUL when there was any room at all; the length of the
  // whole text.
  int Finish(char* out, std::size_t size) {
    if (size > 0) *at_ = '\0';
    const std::size_t total = static_cast<std::size_t>(at_ - out) + lost_;
    return total > static_cast<std::size_t>(INT_MAX) ? kFormatUnsupported : static_cast<int>(total);
  }

 private:
  void PutCut(const char* text, std::size_t length) {
    const std::size_t n = static_cast<std::size_t>(limit_ - at_);
    std::memcpy(at_, text, n);
    at_ += n;
    lost_ += length - n;
  }

  char* at_;
  char* const limit_;
  std::size_t lost_ = 0;
};

struct Directive {
  bool left = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
};

// The digits of `value`, written backwards from `end`; each returns their start.
char* Decimal(unsigned long value, char* end) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}
char* Hex(unsigned long value, const char* digits, char* end) {
  do {
    *--end = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  return end;
}

// Reads digits at `at` into `value`; false when they go past the limit.
bool ReadNumber(const char*& at, int& value) {
  value = 0;
  while (*at >= '0' && *at <= '9') {
    value = value * 10 + (*at++ - '0');
    if (value > kWidthLimit) return false;
  }
  return true;
}

}  // namespace

int FormatText(char* out, std::size_t size, const char* format, va_list args) {
  Output text(out, size);
  const char* at = format;
  for (;;) {
    const char* literal = at;
    while (*at != '%' && *at != '\0') ++at;
    text.Put(literal, static_cast<std::size_t>(at - literal));
    if (*at == '\0') return text.Finish(out, size);
    ++at;

    Directive directive;
    for (;; ++at) {
      if (*at == '-') {
        directive.left = true;
      } else if (*at == '0') {
        directive.zero = true;
      } else {
        break;
      }
    }
    if (*at == '*') {
      ++at;
      const int width = va_arg(args, int);
      if (width < -kWidthLimit || width > kWidthLimit) return kFormatUnsupported;
      if (width < 0) directive.left = true;
      directive.width = width < 0 ? -width : width;
    } else if (!ReadNumber(at, directive.width)) {
      return kFormatUnsupported;
    }
    if (*at == '.') {
      ++at;
      if (*at == '*') {
        ++at;
        const int precision = va_arg(args, int);
        directive.precision = precision < 0 ? -1 : precision;
      } else if (!ReadNumber(at, directive.precision)) {
        return kFormatUnsupported;
      }
    }
    const bool isLong = *at == 'l';
    if (isLong) ++at;
    if (directive.left) directive.zero = false;

    const char conversion = *at++;
    const bool numeric = conversion == 'd' || conversion == 'i' || conversion == 'u' ||
                         conversion == 'x' || conversion == 'X';
    // A precision other than that of "%s", '0' with text and 'l' with text are left
    // to vsnprintf.
    if (numeric ? directive.precision >= 0 : directive.zero || isLong) return kFormatUnsupported;
    if (conversion == 'c' && directive.precision >= 0) return kFormatUnsupported;

    // The converted piece, and a sign that zero padding goes after.
    char digits[3 * sizeof(unsigned long) + 1];
    char* const end = digits + sizeof digits;
    const char* piece = end;
    bool negative = false;
    switch (conversion) {
      case 'd':
      case 'i': {
        const long value = isLong ? va_arg(args, long) : va_arg(args, int);
        negative = value < 0;
        piece = Decimal(
            negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value),
            end);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long value =
            isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
        piece = conversion == 'u'   ? Decimal(value, end)
                : conversion == 'x' ? Hex(value, "0123456789abcdef", end)
                                    : Hex(value, "0123456789ABCDEF", end);
        break;
      }
      case 'c':
        digits[0] = static_cast<char>(va_arg(args, int));
        piece = digits;
        break;
      case 's':
        piece = va_arg(args, const char*);
        if (piece == nullptr) return kFormatUnsupported;
        break;
      case '%':
        if (directive.left || directive.width != 0 || directive.precision >= 0)
          return kFormatUnsupported;
        piece = "%";
        break;
      default:
        return kFormatUnsupported;
    }
    std::size_t length;
    if (conversion == 'c' || conversion == '%') {
      length = 1;
    } else if (conversion != 's') {
      length = static_cast<std::size_t>(end - piece);
    } else if (directive.precision < 0) {
      length = std::strlen(piece);
    } else {
      // Reads no further than the precision allows: the text may have no NUL.
      const auto* nul = static_cast<const char*>(
          std::memchr(piece, '\0', static_cast<std::size_t>(directive.precision)));
      length = nul != nullptr ? static_cast<std::size_t>(nul - piece)
                              : static_cast<std::size_t>(directive.precision);
    }

    const std::size_t used = length + (negative ? 1 : 0);
    const std::size_t width = static_cast<std::size_t>(directive.width);
    const std::size_t pad = width > used ? width - used : 0;
    if (pad != 0 && !directive.left && !directive.zero) text.Fill(' ', pad);
    if (negative) text.Put('-');
    if (pad != 0 && directive.zero) text.Fill('0', pad);
    text.Put(piece, length);
    if (pad != 0 && directive.left) text.Fill(' ', pad);
  }
}
