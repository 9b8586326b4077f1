// The byte renderings read back: every byte and every mix of plain and hex runs as the
// decoder writes them, and text that is no rendering.
#include <gtest/gtest.h>

#include "tools/redact/rendered_bytes.h"

namespace {

using redact::ReadRendering;
using redact::Render;

TEST(RenderedBytesTest, ReadsBackWhatTheDecoderWrites) {
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  for (const std::string& bytes :
       {every,
        std::string("\x81"
                    "5550100"),
        std::string("call me back"), std::string(""), std::string("\x01\x80", 2) + "030",
        std::string("ab\0\0cd", 6)}) {
    const std::string shown = Render(bytes);
    EXPECT_EQ(ReadRendering(shown), bytes) << shown;
  }
  EXPECT_EQ(Render("\x01\x80"
                   "030"),
            "<01 80>030");
}

TEST(RenderedBytesTest, RefusesTextThatIsNoRendering) {
  for (const char* text : {"<81", "<8>", "<81 >", "<81  82>", "<GG>", "a.b", "<81>x[cut"}) {
    EXPECT_EQ(ReadRendering(text), std::nullopt) << text;
  }
}

}  // namespace
