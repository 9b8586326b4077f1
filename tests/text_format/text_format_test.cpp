// FormatText gives exactly what vsnprintf gives, at every buffer size, for the
// conversions that the records use; everything else goes to vsnprintf.
#include "protocol/text_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "interposer/capi_tracer.h"
#include "protocol/protocol_writer.h"

// The formats come from tables, so they cannot be literals.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

int Fast(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatText(out, size, format, args);
  va_end(args);
  return n;
}

int Reference(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  return n;
}

// Same length, same bytes, and nothing touched beyond what vsnprintf touches, at
// every size from 0 to one past the text.
template <typename... Args>
void ExpectLikeVsnprintf(const char* format, Args... args) {
  constexpr std::size_t kBuffer = 256;
  char text[kBuffer];
  const int length = Reference(text, kBuffer, format, args...);
  ASSERT_GE(length, 0) << format;
  ASSERT_LT(static_cast<std::size_t>(length), kBuffer) << format;
  SCOPED_TRACE(testing::Message() << "format \"" << format << "\" gives \"" << text << "\"");
  for (std::size_t size = 0; size <= static_cast<std::size_t>(length) + 1; ++size) {
    char want[kBuffer], got[kBuffer];
    std::memset(want, 0x55, kBuffer);
    std::memset(got, 0x55, kBuffer);
    Reference(want, size, format, args...);
    ASSERT_EQ(Fast(got, size, format, args...), length) << "size " << size;
    ASSERT_EQ(std::memcmp(want, got, kBuffer), 0) << "size " << size << ": \"" << got << "\"";
  }
}

TEST(TextFormat, UnsignedConversions) {
  const unsigned values[] = {
      0,   1,    9,      10,     15,      16,      99,         100,        255,        256,
      999, 1000, 0x1103, 0xffff, 0x10000, 0x12345, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};
  const char* formats[] = {"%u",   "%x",    "%X",   "%02x",   "%04X",     "%04x",       "%08X",
                           "%03u", "%-6u|", "%5x|", "%-04x|", "0x%04X\n", "ApplID %u\n"};
  for (const char* format : formats) {
    for (unsigned value : values) ExpectLikeVsnprintf(format, value);
  }
}

TEST(TextFormat, SignedConversions) {
  const int values[] = {0, 1, -1, 7, -7, 42, 999, 1000, -1000, 65535, INT_MAX, INT_MIN};
  const char* formats[] = {"%d", "%i", "%03d", "%04d", "%02d", "%-5d|", "%5d|", "%-05d|", "%08d"};
  for (const char* format : formats) {
    for (int value : values) ExpectLikeVsnprintf(format, value);
  }
  for (int width : {-6, 0, 1, 3, 12}) {
    for (int value : {0, 5, -5, INT_MIN}) {
      ExpectLikeVsnprintf("%0*d|", width, value);
      ExpectLikeVsnprintf("%*d|", width, value);
    }
  }
}

TEST(TextFormat, LongConversions) {
  const long values[] = {0, 1, 9, 59, 60, 99, 100, 1193, -1, LONG_MAX, LONG_MIN};
  for (const char* format : {"%ld", "%02ld", "%-4ld|", "%li"}) {
    for (long value : values) ExpectLikeVsnprintf(format, value);
  }
  const unsigned long unsignedValues[] = {0, 1, 0x412a30, 0x10101, 0xffffffffUL, ULONG_MAX};
  for (const char* format : {"%lx", "%lX", "%lu", "%08lx", "= 0x%lx\n"}) {
    for (unsigned long value : unsignedValues) ExpectLikeVsnprintf(format, value);
  }
}

TEST(TextFormat, Characters) {
  for (const char* format : {"%c", "%3c|", "%-3c|", "<%c>"}) {
    for (int c : {int{'a'}, int{' '}, int{'\n'}, int{'\t'}, 0xff, 0x80})
      ExpectLikeVsnprintf(format, c);
  }
  ExpectLikeVsnprintf("%c%c", 'c', 'd');
}

TEST(TextFormat, Texts) {
  const char* texts[] = {"",
                         "a",
                         "\n",
                         "CONNECT_REQ",
                         "CONNECT_B3_T90_ACTIVE_RESP",
                         "Controller/PLCI/NCCI and then some more",
                         "tab\there"};
  for (const char* format : {"%s", "%-26s|", "%10s|", "%.3s|", "%.0s|", "%-10.2s|", "\"%s\"\n"}) {
    for (const char* text : texts) ExpectLikeVsnprintf(format, text);
  }
  for (int width : {-10, 0, 1, 5, 26, 31, 40}) {
    for (const char* text : texts) {
      ExpectLikeVsnprintf("%-*s = ", width, text);
      ExpectLikeVsnprintf("%*s|", width, text);
    }
  }
  for (int precision : {-1, 0, 3, 8, 64}) {
    for (const char* text : texts) ExpectLikeVsnprintf("\"%.*s\"\n", precision, text);
  }
}

TEST(TextFormat, PrecisionBoundsTheReadOfATextWithoutNul) {
  // The eight bytes end the allocation: a read past them is a fault under ASan.
  const std::unique_ptr<char[]> serial(new char[8]);
  std::memcpy(serial.get(), "12345678", 8);
  ExpectLikeVsnprintf("\"%.*s\"\n", 8, serial.get());
  ExpectLikeVsnprintf("%.8s|", serial.get());
}

TEST(TextFormat, TheRecordFormats) {
  ExpectLikeVsnprintf(
      "\nCAPI_REGISTER: 0x%04X\nMessageBufferSize %u\nmaxLogicalConnection %u\n"
      "maxBDataBlocks %u\nmaxBDataLen %u\nApplID %u\n",
      0x1108u, 3072u, 2u, 7u, 2048u, 1u);
  ExpectLikeVsnprintf("\nCAPI_GET_VERSION: 0x%04X\nCAPI %u.%u\nManufacturer %u.%u\n", 0u, 2u, 0u,
                      1u, 12u);
  ExpectLikeVsnprintf("\nCAPI_GET_PROFILE: 0x%04X\nController %u\nProfile:\n%s\n", 0x12345u, 1u,
                      "01 00 02 00 \n");
  ExpectLikeVsnprintf("\n%-26s ID=%03d #0x%04x LEN=%04d     %02ld:%02ld:%02ld:%02ld\n",
                      "CONNECT_REQ", 1, 1, 43, 1L, 2L, 3L, 45L);
  ExpectLikeVsnprintf("\n%-26s ID=%03d #0x%04x LEN=%04d     %02ld:%02ld:%02ld:%02ld\n",
                      "CONNECT_B3_T90_ACTIVE_RESP", 65535, 0xffff, 65535, 1193L, 59L, 59L, 99L);
  ExpectLikeVsnprintf("%-*s = 0x%x\n", 31, "CIPValue", 2u);
  ExpectLikeVsnprintf("%-*s\n", 30, "B1protocol");
  ExpectLikeVsnprintf("100%% of %s%%", "it");
}

TEST(TextFormat, LeavesOtherFormatsToVsnprintf) {
  char out[64];
  for (const char* format : {"%+d", "% d", "%#x", "%.3d", "%.2u", "%hd", "%lld", "%zu", "%5%", "%f",
                             "%p", "%n", "%05s", "%ls", "%.2c", "trailing %"}) {
    EXPECT_EQ(Fast(out, sizeof out, format, 1), kFormatUnsupported) << format;
  }
  EXPECT_EQ(Fast(out, sizeof out, "%s", static_cast<const char*>(nullptr)), kFormatUnsupported);
  EXPECT_EQ(Fast(out, sizeof out, "%2000000u", 1u), kFormatUnsupported);
}

// The writer falls back as a whole: the text is vsnprintf's, also when a supported
// conversion came first.
TEST(TextFormat, TheWriterFallsBackToVsnprintf) {
  auto tracer = std::make_unique<CapiTracer>();
  InitUnboundTracer(tracer.get(), 1, 1, 1);
  ProtBeginBlock(tracer.get());
  ProtAppend(tracer.get(), "%u %+d|", 7u, 5);
  ProtAppend(tracer.get(), "%#x|%.3d|%s|", 255u, 7, "ok");
  EXPECT_STREQ(tracer->ProtocolBuffer, "7 +5|0xff|007|ok|");
  FinishUnboundTracer(tracer.get());
}

}  // namespace
