// DATA_B3_REQ and DATA_B3_IND of a 64-bit process: Data64 after Flags, shown where the
// message's Length reaches past offset 22; with TraceData 2 the block it addresses,
// when the message holds all of it. Messages of a 32-bit process stay as they were.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capi/message.h"
#include "decoder/message_trace.h"
#include "tests/decoder/trace_capture.h"

namespace {

constexpr uint32_t kDataAddress = 0x412a30;
constexpr uint64_t kData64Address = 0x123456789abc;

// Two blocks of different bytes, so that a dump shows which address was read.
const std::vector<uint8_t> kLowBlock = {'l', 'o', 'w', ' ', 'b', 'l', 'o', 'c', 'k'};
const std::vector<uint8_t> kHighBlock = {'H', 'e', 'l', 'l', 'o', ' ', '1', '\r', '\n'};

const std::vector<uint8_t>* BlockAt(uint64_t address) {
  return address == kDataAddress ? &kLowBlock : address == kData64Address ? &kHighBlock : nullptr;
}
bool BlockReadable(const void*, uint64_t address, uint32_t count) {
  return BlockAt(address) != nullptr && count <= BlockAt(address)->size();
}
bool BlockCopy(const void*, uint64_t address, uint32_t offset, uint32_t count, uint8_t* into) {
  const std::vector<uint8_t>* block = BlockAt(address);
  if (block == nullptr || offset > block->size() || count > block->size() - offset) return false;
  std::copy_n(block->data() + offset, count, into);
  return true;
}

// A DATA_B3 message of 31 bytes (one more than Data64 needs) whose Length field says
// `length`: Data 0x412a30, DataLength `dataLength`, DataHandle 3, Flags 0, Data64.
std::vector<uint8_t> DataB3(uint8_t subcommand, uint16_t length, uint64_t data64,
                            uint16_t dataLength = 9) {
  std::vector<uint8_t> m = Hex("00 00 01 00 86 00 0a 00 01 01 01 00 30 2a 41 00 00 00 03 00 00 00");
  m[0] = static_cast<uint8_t>(length);
  m[5] = subcommand;
  m[16] = static_cast<uint8_t>(dataLength);
  m[17] = static_cast<uint8_t>(dataLength >> 8);
  for (int i = 0; i < 8; ++i) m.push_back(static_cast<uint8_t>(data64 >> (8 * i)));
  m.push_back(0xEE);
  return m;
}

std::string Render(const std::vector<uint8_t>& message, int32_t traceData, capi::Abi abi) {
  const uint32_t length = capi::LengthOf(message.data());
  return support::Composed([&](protocol::TextBuilder& out) {
    decoder::RenderMessage(out, message.data(), length, kTicks, traceData,
                           decoder::DataSource{BlockReadable, BlockCopy, nullptr}, abi);
  });
}

std::string Line(const char* name, const std::string& value) {
  char text[128];
  std::snprintf(text, sizeof text, "  %-31s = %s\n", name, value.c_str());
  return text;
}

std::string Missing(int at) {
  return "[missing: message ends at byte " + std::to_string(at) + "]";
}

struct Data64Case {
  const char* title;
  capi::Abi abi;
  int32_t traceData;
  uint16_t length;
  std::string data;    // the Data line's value
  std::string flags;   // the Flags line's value
  std::string data64;  // the Data64 line's value; empty: no Data64 line
};

const std::string kLowDump = "low block";
const std::string kHighDump = "Hello 1<0d 0a>";

const Data64Case kCases[] = {
    {"Whole", capi::Abi::k64, 1, 30, "0x412a30", "0x0", "0x123456789abc"},
    {"LongerThanData64", capi::Abi::k64, 1, 31, "0x412a30", "0x0", "0x123456789abc"},
    {"EndsAtData64", capi::Abi::k64, 1, 22, "0x412a30", "0x0", ""},
    {"OneByteOfData64", capi::Abi::k64, 1, 23, "0x412a30", "0x0", Missing(23)},
    {"AllButOneByteOfData64", capi::Abi::k64, 1, 29, "0x412a30", "0x0", Missing(29)},
    {"EndsInFlags", capi::Abi::k64, 1, 21, "0x412a30", Missing(21), ""},
    {"EndsBeforeFlags", capi::Abi::k64, 1, 20, "0x412a30", Missing(20), ""},
    {"DumpThroughData64", capi::Abi::k64, 2, 30, "0x412a30", "0x0", kHighDump},
    {"DumpLongerThanData64", capi::Abi::k64, 2, 31, "0x412a30", "0x0", kHighDump},
    {"DumpThroughDataWhenData64IsCut", capi::Abi::k64, 2, 29, kLowDump, "0x0", Missing(29)},
    {"DumpThroughDataWithoutData64", capi::Abi::k64, 2, 22, kLowDump, "0x0", ""},
    {"NarrowProcessNeverShowsData64", capi::Abi::k32, 1, 30, "0x412a30", "0x0", ""},
    {"NarrowProcessDumpsThroughData", capi::Abi::k32, 2, 30, kLowDump, "0x0", ""},
};

void PrintTo(const Data64Case& c, std::ostream* os) {
  *os << c.title;
}

class Data64Test : public testing::TestWithParam<Data64Case> {};

TEST_P(Data64Test, Lines) {
  const Data64Case& c = GetParam();
  for (const uint8_t subcommand : {capi::kReq, capi::kInd}) {
    std::string expected = Line("Controller/PLCI/NCCI", "0x10101") + Line("Data", c.data) +
                           Line("DataLength", "0x9") + Line("DataHandle", "0x3");
    expected += Line("Flags", c.flags);
    if (!c.data64.empty()) expected += Line("Data64", c.data64);
    const std::string block =
        Render(DataB3(subcommand, c.length, kData64Address), c.traceData, c.abi);
    EXPECT_EQ(block.substr(block.find('\n', 1) + 1), expected) << block;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Data64Test, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Data64Case>& test) {
                           return std::string(test.param.title);
                         });

TEST(Data64, HeaderNamesTheMessageAndItsLength) {
  const std::string block = Render(DataB3(capi::kInd, 30, kData64Address), 1, capi::Abi::k64);
  EXPECT_EQ(block.substr(0, block.find('\n', 1) + 1),
            "\nDATA_B3_IND                ID=001 #0x000a LEN=0030     01:02:03:45\n");
}

// The value at its full 64 bits in lower-case hex without leading zeros, also in the
// note on a block that cannot be read.
TEST(Data64, ValuesAndUnreadableBlocks) {
  struct Case {
    uint64_t data64;
    int32_t traceData;
    uint16_t dataLength;
    std::string line;
  };
  const Case cases[] = {
      {0, 1, 9, "0x0"},
      {0xffffffffffffffff, 1, 9, "0xffffffffffffffff"},
      {0x100000000, 1, 9, "0x100000000"},
      {0xfedcba9876543210, 2, 9, "[unreadable: 9 bytes at 0xfedcba9876543210]"},
      {0x100000000, 2, 9, "[unreadable: 9 bytes at 0x100000000]"},
      {kData64Address, 2, 10, "[unreadable: 10 bytes at 0x123456789abc]"},
      {kData64Address, 2, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string block =
        Render(DataB3(capi::kReq, 30, c.data64, c.dataLength), c.traceData, capi::Abi::k64);
    const std::string last = block.substr(block.rfind("\n  ", block.size() - 2) + 1);
    EXPECT_EQ(last, Line("Data64", c.line)) << std::hex << c.data64;
  }
}

}  // namespace
