// printf-compatible formatting of the conversions that the records use, without
// the C library's locale and stream machinery: flags '-' and '0', a width given
// as digits or '*', a precision for "%s" given as digits or '*', the length
// modifier 'l', and the conversions d i u x X c s %.
#pragma once

#include <cstdarg>
#include <cstddef>

// What FormatText returns for a format that needs more than it handles (or a null
// "%s" argument); the caller then formats with vsnprintf from a copy of the list.
constexpr int kFormatUnsupported = -2;

// As vsnprintf: writes at most size - 1 characters and a NUL (nothing when size
// is 0) and returns the length of the whole text.
int FormatText(char* out, std::size_t size, const char* format, va_list args);
