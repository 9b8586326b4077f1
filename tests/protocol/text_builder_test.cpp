// The conversions that TextBuilder composes by hand, against printf, also where the
// text crosses the point at which it is handed to its sink.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "testing/support/string_sink.h"

namespace {

using support::Composed;

using protocol::TextBuilder;

const uint32_t kValues[] = {0,          1,          9,          10,        15,      16,
                            99,         100,        255,        256,       999,     1000,
                            4095,       4096,       65535,      65536,     0x10101, 1234567,
                            0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};

TEST(TextBuilder, NumbersAgainstPrintf) {
  std::string expected;
  char piece[128];
  const std::string text = Composed([&](TextBuilder& out) {
    for (int round = 0; round < 20; ++round) {
      for (uint32_t v : kValues) {
        const uint16_t word = static_cast<uint16_t>(v);
        const uint8_t byte = static_cast<uint8_t>(v);
        std::snprintf(piece, sizeof piece, "%x|%04x|%02x|%04X|%02X|%u|%03d|%04d|%02ld;", v, word,
                      byte, v, byte, v, int(word), int(word), long(v % 1200));
        expected += piece;
        out.Hex(v);
        out.Put('|');
        out.Hex(word, 4);
        out.Put('|');
        out.Hex(byte, 2);
        out.Put('|');
        out.UpperHex(v, 4);
        out.Put('|');
        out.UpperHex(byte, 2);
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
  EXPECT_GT(expected.size(), 2 * TextBuilder::kCapacity);
  EXPECT_EQ(text, expected);
}

TEST(TextBuilder, WideNumbersAgainstPrintf) {
  for (uint64_t v : {uint64_t{0}, uint64_t{4294967295u}, uint64_t{4294967296u},
                     uint64_t{18446744073709551615u}}) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%llu %llx", static_cast<unsigned long long>(v),
                  static_cast<unsigned long long>(v));
    EXPECT_EQ(Composed([&](TextBuilder& out) {
                out.Decimal(v);
                out.Put(' ');
                out.Hex(v);
              }),
              expected);
  }
}

TEST(TextBuilder, FieldsAndBlanksAgainstPrintf) {
  const char* const names[] = {"",
                               "a",
                               "Data",
                               "CONNECT_B3_T90_ACTIVE_RESP",
                               "FacilityConfirmationParameter",
                               "a name longer than its field is kept"};
  std::string expected;
  char piece[256];
  const std::string text = Composed([&](TextBuilder& out) {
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
  EXPECT_GT(expected.size(), 2 * TextBuilder::kCapacity);
  EXPECT_EQ(text, expected);
}

TEST(TextBuilder, PiecesLongerThanItsBuffer) {
  const std::string longText(3000, 'x');
  const std::string text = Composed([&](TextBuilder& out) {
    out.Put("ab");
    out.Put(longText.data(), longText.size());
    out.Put('c');
  });
  EXPECT_EQ(text, "ab" + longText + "c");
}

}  // namespace
