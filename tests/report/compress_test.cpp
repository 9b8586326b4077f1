// The compressor and base64 of the page's blocks, read back.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/report/page_blocks_for_tests.h"
#include "tools/capi-report/page/base64.h"
#include "tools/capi-report/page/compress.h"

namespace capi_report {
namespace {

std::string Compressed(std::string_view text) {
  std::string out;
  Deflate(text, out);
  return out;
}

struct Input {
  const char* title;
  std::string text;
};

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

std::string Protocolish() {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "\nDATA_B3_IND                ID=001 #0x" + std::to_string(i % 9000) +
            " LEN=0022     00:24:55:82\n  DataHandle                      = 0x" +
            std::to_string(i) + "\n";
  }
  return text;
}

class DeflateRoundTrip : public testing::TestWithParam<Input> {};

TEST_P(DeflateRoundTrip, InflatesToTheInput) {
  const std::string& text = GetParam().text;
  const std::string compressed = Compressed(text);
  EXPECT_EQ(test::Inflate(compressed), text);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DeflateRoundTrip,
    testing::Values(Input{"Empty", ""}, Input{"OneByte", "x"}, Input{"ThreeBytes", "abc"},
                    Input{"Repeats", std::string(100000, 'a')},
                    Input{"LongestMatches", std::string(259 * 7, 'z') + "tail"},
                    Input{"AllBytes", Random(70000, 1)},
                    // Matches right at the edge of the 32 KiB window.
                    Input{"FarMatches", Random(32768, 2) + Random(32768, 2).substr(0, 300)},
                    Input{"Protocol", Protocolish()}),
    [](const testing::TestParamInfo<Input>& param) { return std::string(param.param.title); });

TEST(Deflate, CompressesProtocolText) {
  const std::string text = Protocolish();
  EXPECT_LT(Compressed(text).size() * 8, text.size());
}

TEST(Base64, AllPaddings) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
               {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00\xfe", 3), "/wD+"}};
  for (const auto& c : cases) {
    std::string out = "<";
    AppendBase64(c.bytes, out);
    EXPECT_EQ(out, "<" + c.text);
    EXPECT_EQ(test::FromBase64(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace capi_report
