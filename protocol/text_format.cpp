#include "protocol/text_format.h"

#include <climits>
#include <cstring>

namespace {

// Widths beyond this go to vsnprintf, which also reports a text longer than INT_MAX.
constexpr int kWidthLimit = 1 << 20;

// Copies what fits and counts everything.
class Output {
 public:
  Output(char* out, std::size_t size) : at_(out), room_(size > 0 ? size - 1 : 0) {}

  void Put(const char* text, std::size_t length) {
    const std::size_t n = length < room_ ? length : room_;
    std::memcpy(at_, text, n);
    at_ += n;
    room_ -= n;
    total_ += length;
  }
  void Fill(char c, std::size_t count) {
    const std::size_t n = count < room_ ? count : room_;
    std::memset(at_, c, n);
    at_ += n;
    room_ -= n;
    total_ += count;
  }
  // Ends the text with a NUL when there was any room at all.
  int Finish(std::size_t size) {
    if (size > 0) *at_ = '\0';
    return total_ > static_cast<std::size_t>(INT_MAX) ? kFormatUnsupported
                                                      : static_cast<int>(total_);
  }

 private:
  char* at_;
  std::size_t room_;
  std::size_t total_ = 0;
};

struct Spec {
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

void PutPadded(Output& out, const Spec& spec, const char* sign, std::size_t signLength,
               const char* text, std::size_t length) {
  const std::size_t width = static_cast<std::size_t>(spec.width);
  const std::size_t pad = width > signLength + length ? width - signLength - length : 0;
  if (spec.left) {
    out.Put(sign, signLength);
    out.Put(text, length);
    out.Fill(' ', pad);
  } else if (spec.zero) {
    out.Put(sign, signLength);
    out.Fill('0', pad);
    out.Put(text, length);
  } else {
    out.Fill(' ', pad);
    out.Put(sign, signLength);
    out.Put(text, length);
  }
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
    while (*at != '\0' && *at != '%') ++at;
    text.Put(literal, static_cast<std::size_t>(at - literal));
    if (*at == '\0') return text.Finish(size);
    ++at;

    Spec spec;
    for (;; ++at) {
      if (*at == '-') {
        spec.left = true;
      } else if (*at == '0') {
        spec.zero = true;
      } else {
        break;
      }
    }
    if (*at == '*') {
      ++at;
      const int width = va_arg(args, int);
      if (width < -kWidthLimit || width > kWidthLimit) return kFormatUnsupported;
      if (width < 0) spec.left = true;
      spec.width = width < 0 ? -width : width;
    } else if (!ReadNumber(at, spec.width)) {
      return kFormatUnsupported;
    }
    if (*at == '.') {
      ++at;
      if (*at == '*') {
        ++at;
        const int precision = va_arg(args, int);
        spec.precision = precision < 0 ? -1 : precision;
      } else if (!ReadNumber(at, spec.precision)) {
        return kFormatUnsupported;
      }
    }
    const bool isLong = *at == 'l';
    if (isLong) ++at;
    if (spec.left) spec.zero = false;

    const char conversion = *at++;
    const bool numeric = conversion == 'd' || conversion == 'i' || conversion == 'u' ||
                         conversion == 'x' || conversion == 'X';
    // A precision other than that of "%s", '0' with text and 'l' with text are left
    // to vsnprintf.
    if (numeric ? spec.precision >= 0 : spec.zero || isLong) return kFormatUnsupported;
    if (conversion == 'c' && spec.precision >= 0) return kFormatUnsupported;

    char digits[3 * sizeof(unsigned long)];
    char* const end = digits + sizeof digits;
    switch (conversion) {
      case 'd':
      case 'i': {
        const long value = isLong ? va_arg(args, long) : va_arg(args, int);
        const unsigned long magnitude =
            value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        const char* start = Decimal(magnitude, end);
        PutPadded(text, spec, "-", value < 0 ? 1 : 0, start, static_cast<std::size_t>(end - start));
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long value =
            isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
        const char* start = conversion == 'u'   ? Decimal(value, end)
                            : conversion == 'x' ? Hex(value, "0123456789abcdef", end)
                                                : Hex(value, "0123456789ABCDEF", end);
        PutPadded(text, spec, "", 0, start, static_cast<std::size_t>(end - start));
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        PutPadded(text, spec, "", 0, &c, 1);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) return kFormatUnsupported;
        std::size_t length;
        if (spec.precision < 0) {
          length = std::strlen(s);
        } else {
          // Reads no further than the precision allows: the text may have no NUL.
          const auto* nul = static_cast<const char*>(
              std::memchr(s, '\0', static_cast<std::size_t>(spec.precision)));
          length = nul != nullptr ? static_cast<std::size_t>(nul - s)
                                  : static_cast<std::size_t>(spec.precision);
        }
        PutPadded(text, spec, "", 0, s, length);
        break;
      }
      case '%':
        if (spec.left || spec.width != 0 || spec.precision >= 0) return kFormatUnsupported;
        text.Put("%", 1);
        break;
      default:
        return kFormatUnsupported;
    }
  }
}
