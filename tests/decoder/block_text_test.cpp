// The conversions that BlockText composes by hand, against printf, also where the
// text crosses the point at which it is appended.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "decoder/block_text.h"
#include "tests/decoder/trace_capture.h"

namespace {

const uint32_t kValues[] = {0,          1,          9,          10,        15,      16,
                            99,         100,        255,        256,       999,     1000,
                            4095,       4096,       65535,      65536,     0x10101, 1234567,
                            0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};

TEST(BlockText, NumbersAgainstPrintf) {
  std::string expected;
  char piece[64];
  const std::string text = Rendered([&](BlockText& out) {
    for (int round = 0; round < 20; ++round) {
      for (uint32_t v : kValues) {
        const uint16_t word = static_cast<uint16_t>(v);
        std::snprintf(piece, sizeof piece, "%x|%lx|%04x|%02x|%u|%03d|%04d|%02ld;", v,
                      static_cast<unsigned long>(v), word, v & 0xff, v, int(word), int(word),
                      long(v % 1200));
        expected += piece;
        out.Hex(v);
        out.Put('|');
        out.Hex(v);
        out.Put('|');
        out.Hex(word, 4);
        out.Put('|');
        out.Hex(v & 0xff, 2);
        out.Put('|');
        out.Decimal(v);
        out.Put('|');
        out.Decimal(word, 3);
        out.Put('|');
        out.Decimal(word, 4);
        out.Put('|');
        out.Decimal(v % 1200, 2);
        out.Put(';');
      }
    }
  });
  EXPECT_GT(expected.size(), 4096u);
  EXPECT_EQ(text, expected);
}

TEST(BlockText, FieldsAndBlanksAgainstPrintf) {
  const char* const names[] = {"",
                               "a",
                               "Data",
                               "CONNECT_B3_T90_ACTIVE_RESP",
                               "FacilityConfirmationParameter",
                               "a name longer than its field is kept"};
  std::string expected;
  char piece[256];
  const std::string text = Rendered([&](BlockText& out) {
    for (int round = 0; round < 10; ++round) {
      for (const char* name : names) {
        for (int width : {0, 1, 26, 30, 31, 32, 33, 70}) {
          std::snprintf(piece, sizeof piece, "%-*s|%*s|", width, name, width, "");
          expected += piece;
          out.Field(name, static_cast<std::size_t>(width));
          out.Put('|');
          out.Blanks(static_cast<std::size_t>(width));
          out.Put('|');
        }
      }
    }
  });
  EXPECT_GT(expected.size(), 4096u);
  EXPECT_EQ(text, expected);
}

TEST(BlockText, PiecesLongerThanItsBuffer) {
  const std::string longText(3000, 'x');
  const std::string text = Rendered([&](BlockText& out) {
    out.Put("ab");
    out.Put(longText.data(), longText.size());
    out.Put('c');
  });
  EXPECT_EQ(text, "ab" + longText + "c");
}

}  // namespace
