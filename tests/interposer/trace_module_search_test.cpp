// Telling a copy of the trace module from another library by its bytes, read piece by
// piece as the module reads the system's library before loading it.
#include "platform/trace_module_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "capi/options.h"

namespace {

using platform::LibraryKind;

const std::array<std::string_view, 2> kMarkers = {"[TraceAll=", "[CloseProt="};
constexpr std::size_t kPiece = platform::kLibraryPiece;

// A library of `size` bytes with `text` at `at`; each read hands over at most `most`
// bytes, and reading past `failAt` fails.
struct Library {
  const char* Name;
  std::size_t Size;
  std::string Text;
  std::size_t At;
  LibraryKind Kind;
  std::size_t Most = kPiece;
  std::size_t FailAt = std::string::npos;
};

LibraryKind KindOf(const Library& library, std::span<const std::string_view> markers) {
  std::string bytes(library.Size, 'x');
  bytes.replace(library.At, library.Text.size(), library.Text);
  std::size_t offset = 0;
  return platform::KindOfLibrary(markers, [&](uint8_t* into, std::size_t most) {
    if (offset >= library.FailAt) return -1L;
    const std::size_t n = std::min({most, library.Most, bytes.size() - offset});
    std::copy_n(bytes.data() + offset, n, into);
    offset += n;
    return static_cast<long>(n);
  });
}

class KindOfLibraryTest : public testing::TestWithParam<Library> {};

TEST_P(KindOfLibraryTest, FindsAWholeRecordWhereverThePiecesEnd) {
  EXPECT_EQ(KindOf(GetParam(), kMarkers), GetParam().Kind);
}

const std::string kRecord("[TraceAll=\x01]\0", 13);

INSTANTIATE_TEST_SUITE_P(
    Libraries, KindOfLibraryTest,
    testing::Values(
        Library{"InTheFirstPiece", 3 * kPiece, kRecord, 100, LibraryKind::kTraceModule},
        Library{"TheSecondMarker", 3 * kPiece, std::string("[CloseProt=\0]\0", 14), 2 * kPiece + 7,
                LibraryKind::kTraceModule},
        Library{"AcrossTwoPieces", 3 * kPiece, kRecord, kPiece - 4, LibraryKind::kTraceModule},
        Library{"AcrossShortReads", 1000, kRecord, 500, LibraryKind::kTraceModule, 3},
        Library{"AtTheVeryEnd", 2 * kPiece, kRecord, 2 * kPiece - 13, LibraryKind::kTraceModule},
        // A marker alone, or with two value bytes, or without its NUL, is no record.
        Library{"AMarkerAlone", 2 * kPiece, "[TraceAll=", 300, LibraryKind::kOther},
        Library{"TwoValueBytes", 2 * kPiece, std::string("[TraceAll=12]\0", 14), 300,
                LibraryKind::kOther},
        Library{"NoNul", 2 * kPiece, "[TraceAll=1]x", 300, LibraryKind::kOther},
        Library{"CutAtTheEnd", kPiece + 5, "[TraceAll=\x01]", kPiece - 7, LibraryKind::kOther},
        Library{"AnotherOption", 4 * kPiece + 1, std::string("[TraceData=\x01]\0", 14), 10,
                LibraryKind::kOther},
        Library{"Empty", 0, "", 0, LibraryKind::kOther},
        Library{"BeyondTheReach", platform::kLibraryReach + 100, kRecord,
                platform::kLibraryReach + 50, LibraryKind::kOther},
        Library{"ReadFails", 3 * kPiece, kRecord, 2 * kPiece + 7, LibraryKind::kUnreadable, kPiece,
                kPiece}),
    [](const testing::TestParamInfo<Library>& tested) { return std::string(tested.param.Name); });

// The longest of the module's records with its first `cut` bytes at the end of one piece,
// the rest in the next.
class LongestRecordAcrossPieces : public testing::TestWithParam<std::size_t> {};

const capi::OptionLayout& LongestOption() {
  return *std::max_element(capi::kOptions.begin(), capi::kOptions.end(),
                           [](const capi::OptionLayout& a, const capi::OptionLayout& b) {
                             return a.RecordSize() < b.RecordSize();
                           });
}

TEST_P(LongestRecordAcrossPieces, IsFound) {
  const capi::OptionLayout& option = LongestOption();
  const std::string record = std::string(option.Marker) + std::string("\x7f]\0", 3);
  const Library library{"", 2 * kPiece, record, kPiece - GetParam(), LibraryKind::kTraceModule};
  EXPECT_EQ(KindOf(library, capi::kOptionMarkers), LibraryKind::kTraceModule);
}

// From its first byte alone in the first piece to its last byte alone in the next.
INSTANTIATE_TEST_SUITE_P(EveryCut, LongestRecordAcrossPieces,
                         testing::Range<std::size_t>(1, LongestOption().RecordSize()),
                         [](const testing::TestParamInfo<std::size_t>& tested) {
                           return std::to_string(tested.param) + "BytesInTheFirstPiece";
                         });

TEST(KindOfLibrary, AReaderHandingOverMoreThanAskedIsNotBelieved) {
  const LibraryKind kind = platform::KindOfLibrary(
      kMarkers, [](uint8_t*, std::size_t most) { return static_cast<long>(most + 1); });
  EXPECT_EQ(kind, LibraryKind::kUnreadable);
}

}  // namespace
