// Telling a copy of the trace module from another library by its bytes, read piece by
// piece as the module reads the system's library before loading it.
#include "platform/module_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "capi/options.h"

namespace {

using platform::ModuleFile;

const std::array<std::string_view, 2> kMarks = {"[TraceAll=", "[CloseProt="};
constexpr std::size_t kPiece = platform::kModuleFilePiece;

// A file of `size` bytes with `text` at `at`; each read hands over at most `most` bytes,
// and reading past `failAt` fails.
struct File {
  const char* Name;
  std::size_t Size;
  std::string Text;
  std::size_t At;
  ModuleFile Kind;
  std::size_t Most = kPiece;
  std::size_t FailAt = std::string::npos;
};

class ModuleFileTest : public testing::TestWithParam<File> {};

TEST_P(ModuleFileTest, FindsTheMarksWhereverThePiecesEnd) {
  const File& file = GetParam();
  std::string bytes(file.Size, 'x');
  bytes.replace(file.At, file.Text.size(), file.Text);
  std::size_t offset = 0;
  const ModuleFile kind = platform::KindOfModuleFile(kMarks, [&](uint8_t* into, std::size_t most) {
    if (offset >= file.FailAt) return -1L;
    const std::size_t n = std::min({most, file.Most, bytes.size() - offset});
    std::copy_n(bytes.data() + offset, n, into);
    offset += n;
    return static_cast<long>(n);
  });
  EXPECT_EQ(kind, file.Kind);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ModuleFileTest,
    testing::Values(
        File{"InTheFirstPiece", 3 * kPiece, "[TraceAll=\x01]", 100, ModuleFile::kTraceModule},
        File{"TheSecondMark", 3 * kPiece, "[CloseProt=", 2 * kPiece + 7, ModuleFile::kTraceModule},
        File{"AcrossTwoPieces", 3 * kPiece, "[TraceAll=", kPiece - 4, ModuleFile::kTraceModule},
        File{"AcrossShortReads", 1000, "[TraceAll=", 500, ModuleFile::kTraceModule, 3},
        File{"AtTheVeryEnd", 2 * kPiece, "[TraceAll=", 2 * kPiece - 10, ModuleFile::kTraceModule},
        File{"CutAtTheEnd", kPiece + 5, "[TraceAl", kPiece - 3, ModuleFile::kOther},
        File{"NoMark", 4 * kPiece + 1, "[TraceData=", 10, ModuleFile::kOther},
        File{"Empty", 0, "", 0, ModuleFile::kOther},
        File{"BeyondTheReach", platform::kModuleFileReach + 100,
             "[TraceAll=", platform::kModuleFileReach + 50, ModuleFile::kOther},
        File{"ReadFails", 3 * kPiece, "[TraceAll=", 2 * kPiece + 7, ModuleFile::kUnreadable, kPiece,
             kPiece}),
    [](const testing::TestParamInfo<File>& tested) { return std::string(tested.param.Name); });

// The module's own marks, as the tracer hands them over.
std::vector<std::string_view> OwnMarks() {
  std::vector<std::string_view> marks;
  for (const capi::OptionLayout& option : capi::kOptions) marks.push_back(option.Marker);
  return marks;
}

std::string_view LongestOwnMark() {
  std::string_view longest;
  for (std::string_view mark : OwnMarks()) {
    if (mark.size() > longest.size()) longest = mark;
  }
  return longest;
}

// The longest mark with its first `cut` bytes at the end of one piece, the rest in the
// next.
class LongestMarkAcrossPieces : public testing::TestWithParam<std::size_t> {};

TEST_P(LongestMarkAcrossPieces, IsFound) {
  const std::size_t cut = GetParam();
  std::string bytes(2 * kPiece, 'x');
  bytes.replace(kPiece - cut, LongestOwnMark().size(), LongestOwnMark());
  std::size_t offset = 0;
  const ModuleFile kind =
      platform::KindOfModuleFile(OwnMarks(), [&](uint8_t* into, std::size_t most) {
        const std::size_t n = std::min(most, bytes.size() - offset);
        std::copy_n(bytes.data() + offset, n, into);
        offset += n;
        return static_cast<long>(n);
      });
  EXPECT_EQ(kind, ModuleFile::kTraceModule);
}

// From its first byte alone in the first piece to its last byte alone in the next.
INSTANTIATE_TEST_SUITE_P(EveryCut, LongestMarkAcrossPieces,
                         testing::Range<std::size_t>(1, LongestOwnMark().size()),
                         [](const testing::TestParamInfo<std::size_t>& tested) {
                           return std::to_string(tested.param) + "BytesInTheFirstPiece";
                         });

TEST(ModuleFileTest, AReaderHandingOverMoreThanAskedIsNotBelieved) {
  const ModuleFile kind = platform::KindOfModuleFile(
      kMarks, [](uint8_t*, std::size_t most) { return static_cast<long>(most + 1); });
  EXPECT_EQ(kind, ModuleFile::kUnreadable);
}

}  // namespace
