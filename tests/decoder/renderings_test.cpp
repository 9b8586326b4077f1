#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/value_renderings.h"
#include "tests/decoder/trace_capture.h"

namespace {

struct RenderCase {
  const char* Bytes;
  const char* Text;
};

std::string DumpOf(const std::vector<uint8_t>& bytes) {
  return support::Composed([&](protocol::TextBuilder& out) {
    decoder::DumpBytes(out, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

// DumpBytes as the formats describe it: one printf piece per byte.
std::string Reference(const std::vector<uint8_t>& bytes) {
  std::string text;
  bool open = false;
  char piece[8];
  for (uint8_t b : bytes) {
    const bool plain =
        (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == ' ';
    if (plain) {
      if (open) text += ">";
      std::snprintf(piece, sizeof piece, "%c", b);
      open = false;
    } else {
      std::snprintf(piece, sizeof piece, open ? " %02x" : "<%02x", b);
      open = true;
    }
    text += piece;
  }
  if (open) text += ">";
  return text;
}

class DumpBytesExample : public ::testing::TestWithParam<RenderCase> {};

TEST_P(DumpBytesExample, Text) {
  EXPECT_EQ(DumpOf(Hex(GetParam().Bytes)), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, DumpBytesExample,
    ::testing::Values(RenderCase{"41 42 43", "ABC"}, RenderCase{"01 02 03", "<01 02 03>"},
                      RenderCase{"48 69 0D 0A 74 68 65 72 65", "Hi<0d 0a>there"},
                      RenderCase{"61 2E 62", "a<2e>b"},
                      RenderCase{"2B 34 39 20 33 30 20 31 32 33 34", "<2b>49 30 1234"},
                      RenderCase{"28 31 29", "<28>1<29>"}, RenderCase{"01 20 02", "<01> <02>"},
                      RenderCase{"00", "<00>"}, RenderCase{"", ""},
                      RenderCase{"80 FF 7F", "<80 ff 7f>"},
                      RenderCase{"09 40 5B 60 7B 2F 3A", "<09 40 5b 60 7b 2f 3a>"},
                      RenderCase{"30 39 41 5A 61 7A", "09AZaz"}));

class DumpStructExample : public ::testing::TestWithParam<RenderCase> {};

TEST_P(DumpStructExample, Text) {
  const std::vector<uint8_t> bytes = Hex(GetParam().Bytes);
  EXPECT_EQ(support::Composed(
                [&](protocol::TextBuilder& out) { decoder::DumpStruct(out, bytes.data()); }),
            GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Worked, DumpStructExample,
                         ::testing::Values(RenderCase{"05 80 31 32 33 34", "<80>1234"},
                                           RenderCase{"02 91 85", "<91 85>"},
                                           RenderCase{"FF 03 00 61 62 63", "abc"},
                                           RenderCase{"FF 00 00", ""},
                                           // The prefix alone decides how much is read.
                                           RenderCase{"02 41 42 43", "AB"},
                                           RenderCase{"FF 01 00 41 42", "A"}));

TEST(DumpBytes, EveryByteValueAgainstPrintf) {
  std::vector<uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  EXPECT_EQ(DumpOf(all), Reference(all));
  int plain = 0;
  for (int b = 0; b < 256; ++b) plain += DumpOf({static_cast<uint8_t>(b)}).size() == 1;
  EXPECT_EQ(plain, 63);
}

// Long runs cross the renderer's own pieces and the protocol buffer.
TEST(DumpBytes, LongInputsAgainstPrintf) {
  std::mt19937 generator(7);
  for (std::size_t size : {170u, 171u, 509u, 3072u, 9216u, 20000u}) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() % 3 == 0 ? 'x' : generator());
    EXPECT_EQ(DumpOf(bytes), Reference(bytes)) << size;
    std::vector<uint8_t> hex(size, 0x01);
    const std::string text = DumpOf(hex);
    EXPECT_EQ(text.size(), 3 * size + 1);
    EXPECT_EQ(text, Reference(hex)) << size;
  }
}

// A byte string given in pieces renders as it does whole: a hex run may go on from one
// piece into the next (the data dump copies its block a chunk at a time).
TEST(ByteDump, PiecesRenderAsTheWhole) {
  std::mt19937 generator(11);
  std::vector<uint8_t> bytes(5000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() % 3 == 0 ? 'x' : generator());
  for (std::size_t piece : {1u, 2u, 255u, 256u, 2048u}) {
    const std::string text = support::Composed([&](protocol::TextBuilder& out) {
      decoder::ByteDump dump(out);
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        dump.Add(bytes.data() + at, static_cast<uint32_t>(std::min(piece, bytes.size() - at)));
      }
      dump.End();
    });
    EXPECT_EQ(text, Reference(bytes)) << piece;
  }
}

}  // namespace
