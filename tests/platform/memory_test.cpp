// platform::Readable and platform::ReadMemory on ranges around the first byte of a page
// without access: every range that ends before it can be read, every range that
// reaches it cannot, however many readable pages it spans.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/decoder/low_memory.h"

namespace {

constexpr std::size_t kReadablePages = 2;

// A place counted from the edge, the first byte without access: pages and bytes after
// it (negative: before it).
struct Place {
  int Pages;
  int Bytes;
};

// The range from `Start` up to, not including, `End`.
struct Range {
  const char* Name;
  Place Start;
  Place End;
  bool Readable;
};

void PrintTo(const Range& range, std::ostream* out) {
  *out << range.Name;
}

constexpr Place kEdge{0, 0};
constexpr Place kPastTheEdge{0, 1};

class EdgeTest : public testing::TestWithParam<Range> {
 protected:
  uint8_t* At(Place place) const {
    const std::ptrdiff_t page = static_cast<std::ptrdiff_t>(pages_.PageSize());
    return pages_.Inaccessible() + place.Pages * page + place.Bytes;
  }
  LowPages pages_{kReadablePages};
};

TEST_P(EdgeTest, ReadableExactlyUpToTheEdge) {
  ASSERT_TRUE(pages_.Valid());
  const Range& range = GetParam();
  for (std::size_t i = 0; i < kReadablePages * pages_.PageSize(); ++i) {
    pages_.Readable()[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  const uint8_t* start = At(range.Start);
  const std::size_t length = static_cast<std::size_t>(At(range.End) - start);
  EXPECT_EQ(platform::Readable(start, length), range.Readable);
  std::vector<uint8_t> copy(length, 0);
  EXPECT_EQ(platform::ReadMemory(start, length, copy.data()), range.Readable);
  if (range.Readable) {
    EXPECT_EQ(copy, std::vector<uint8_t>(start, start + length));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, EdgeTest,
    testing::Values(Range{"LastByte", {0, -1}, kEdge, true},
                    Range{"NineBytesToTheEdge", {0, -9}, kEdge, true},
                    Range{"NineBytesAndThePastOne", {0, -9}, kPastTheEdge, false},
                    Range{"FirstByteWithoutAccess", kEdge, kPastTheEdge, false},
                    Range{"APageToTheEdge", {-1, 0}, kEdge, true},
                    Range{"APageAndThePastOne", {-1, 0}, kPastTheEdge, false},
                    Range{"TwoPagesToTheEdge", {-2, 0}, kEdge, true},
                    Range{"TwoPagesAndThePastOne", {-2, 0}, kPastTheEdge, false},
                    Range{"AcrossThePagesToTheEdge", {-1, -3}, kEdge, true},
                    Range{"AcrossThePagesAndThePastOne", {-1, -3}, kPastTheEdge, false},
                    Range{"ToTheLastPagesStart", {-1, -5}, {-1, 0}, true}),
    [](const testing::TestParamInfo<Range>& tested) { return std::string(tested.param.Name); });

}  // namespace
