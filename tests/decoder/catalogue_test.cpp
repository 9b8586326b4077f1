#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"

namespace {

std::string Lower(const char* text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The layout of a slot up to and including the entry that closes its top level.
std::vector<uint8_t> LayoutOf(uint32_t slot) {
  std::vector<uint8_t> entries;
  const uint8_t* layout = MessageLayoutTable[slot];
  int open = 1;
  for (std::size_t i = 0; open > 0; ++i) {
    entries.push_back(layout[i]);
    const ParamKind kind = ParameterTable[layout[i]].Kind;
    if (kind == NestedStruct) ++open;
    if (kind == EndOfList) --open;
  }
  return entries;
}

TEST(ParameterTable, EndMarkersHaveNoName) {
  for (int n : {0, 1, 2}) {
    EXPECT_EQ(ParameterTable[n].Kind, EndOfList) << n;
    EXPECT_EQ(ParameterTable[n].Name, nullptr) << n;
  }
  for (std::size_t n = 3; n < kParameterCount; ++n) {
    EXPECT_NE(ParameterTable[n].Kind, EndOfList) << n;
    ASSERT_NE(ParameterTable[n].Name, nullptr) << n;
  }
}

TEST(ParameterTable, AddressFirstThenAlphabeticalAndUnique) {
  EXPECT_STREQ(ParameterTable[3].Name, "Controller/PLCI/NCCI");
  EXPECT_EQ(ParameterTable[3].Kind, DwordValue);
  std::set<std::string> names;
  std::size_t longest = 0;
  for (std::size_t n = 3; n < kParameterCount; ++n) {
    names.insert(ParameterTable[n].Name);
    longest = std::max(longest, std::strlen(ParameterTable[n].Name));
    if (n > 4) {
      EXPECT_LT(Lower(ParameterTable[n - 1].Name), Lower(ParameterTable[n].Name)) << n;
    }
  }
  EXPECT_EQ(names.size(), kParameterCount - 3);
  EXPECT_EQ(longest, std::strlen("FacilityConfirmationParameter"));
}

TEST(ParameterTable, KindsThatTheFormatterReliesOn) {
  EXPECT_STREQ(ParameterTable[24].Name, "Data");
  EXPECT_EQ(ParameterTable[24].Kind, DwordValue);
  EXPECT_STREQ(ParameterTable[26].Name, "DataLength");
  EXPECT_EQ(ParameterTable[26].Kind, WordValue);
  for (std::size_t n = 0; n < kParameterCount; ++n) {
    EXPECT_NE(ParameterTable[n].Kind, ByteValue) << n;
    EXPECT_EQ(ParameterTable[n].Kind == NestedStruct, n == 4 || n == 13) << n;
  }
}

TEST(MessageCatalogue, NameExactlyWhereLayout) {
  int named = 0;
  for (uint32_t slot = 0; slot < kMessageLayoutSlots; ++slot) {
    const bool hasName = slot < kMessageNameSlots && MessageNameTable[slot] != nullptr;
    EXPECT_EQ(hasName, MessageLayoutTable[slot] != nullptr) << slot;
    named += hasName;
  }
  EXPECT_EQ(named, 48);
  EXPECT_EQ(MessageLayoutTable[79], nullptr);
}

TEST(MessageCatalogue, EmptySlots) {
  std::vector<uint32_t> expected = {0,  3,  6,  7,  12, 14, 17, 18, 21, 25, 30, 32, 35, 36, 37, 41,
                                    43, 46, 50, 54, 55, 59, 61, 64, 68, 72, 73, 74, 75, 76, 77};
  std::vector<uint32_t> empty;
  for (uint32_t slot = 0; slot < kMessageNameSlots; ++slot) {
    if (MessageNameTable[slot] == nullptr) empty.push_back(slot);
  }
  EXPECT_EQ(empty, expected);
}

TEST(MessageCatalogue, NamesAreCommandAndSubcommandOfTheirSlot) {
  struct Command {
    uint8_t Value;
    const char* Name;
  };
  const Command commands[] = {
      {0x01, "ALERT"},          {0x02, "CONNECT"},
      {0x03, "CONNECT_ACTIVE"}, {0x04, "DISCONNECT"},
      {0x05, "LISTEN"},         {0x08, "INFO"},
      {0x80, "FACILITY"},       {0x41, "SELECT_B_PROTOCOL"},
      {0x82, "CONNECT_B3"},     {0x83, "CONNECT_B3_ACTIVE"},
      {0x84, "DISCONNECT_B3"},  {0x86, "DATA_B3"},
      {0x87, "RESET_B3"},       {0x88, "CONNECT_B3_T90_ACTIVE"},
      {0xFF, "MANUFACTURER"},
  };
  const char* const rows[] = {"_REQ", "_CONF", "_IND", "_RESP"};
  std::set<uint32_t> slots;
  for (const Command& command : commands) {
    for (uint8_t row = 0; row < 4; ++row) {
      const uint32_t slot = MessageIndex(command.Value, 0x80 | row);
      EXPECT_TRUE(slots.insert(slot).second) << slot;
      const char* name = slot < kMessageNameSlots ? MessageNameTable[slot] : nullptr;
      if (name != nullptr) {
        EXPECT_EQ(name, std::string(command.Name) + rows[row]);
      }
    }
  }
  EXPECT_EQ(slots.size(), 60u);
  EXPECT_EQ(*slots.rbegin(), 78u);
}

TEST(MessageCatalogue, LongestNameHas26Characters) {
  std::size_t longest = 0;
  for (const char* name : MessageNameTable) {
    if (name != nullptr) longest = std::max(longest, std::strlen(name));
  }
  EXPECT_EQ(longest, 26u);
  EXPECT_STREQ(MessageNameTable[71], "CONNECT_B3_T90_ACTIVE_RESP");
}

TEST(MessageCatalogue, LayoutStructure) {
  std::set<std::string> distinct;
  const std::vector<uint8_t> bProtocol = {13, 6, 8, 10, 5, 7, 9, 1};
  const std::vector<uint8_t> additionalInfo = {4, 12, 39, 47, 28, 1};
  for (uint32_t slot = 0; slot < kMessageLayoutSlots; ++slot) {
    if (MessageLayoutTable[slot] == nullptr) continue;
    const std::vector<uint8_t> layout = LayoutOf(slot);
    distinct.insert(std::string(layout.begin(), layout.end()));
    EXPECT_EQ(layout.front(), 3) << slot;
    for (std::size_t i = 0; i < layout.size(); ++i) {
      ASSERT_TRUE(layout[i] == 1 || (layout[i] >= 3 && layout[i] < kParameterCount)) << slot;
      // Nested structs stand at the top level, followed by their fixed members.
      const std::vector<uint8_t>* members = layout[i] == 13  ? &bProtocol
                                            : layout[i] == 4 ? &additionalInfo
                                                             : nullptr;
      if (members == nullptr) continue;
      ASSERT_LE(i + members->size(), layout.size()) << slot;
      for (uint8_t member : *members) EXPECT_EQ(layout[i++], member) << slot;
      --i;
    }
  }
  EXPECT_EQ(distinct.size(), 23u);
  // The member names occur only as members.
  for (uint32_t slot = 0; slot < kMessageLayoutSlots; ++slot) {
    if (MessageLayoutTable[slot] == nullptr) continue;
    const std::vector<uint8_t> layout = LayoutOf(slot);
    int depth = 1;
    for (uint8_t n : layout) {
      const bool member = std::count(bProtocol.begin() + 1, bProtocol.end() - 1, n) != 0 ||
                          std::count(additionalInfo.begin() + 1, additionalInfo.end() - 1, n) != 0;
      if (n != 1) {
        EXPECT_EQ(member, depth == 2) << slot << " " << int(n);
      }
      if (ParameterTable[n].Kind == NestedStruct) ++depth;
      if (n == 1) --depth;
    }
  }
}

TEST(MessageCatalogue, SharedLayouts) {
  EXPECT_EQ(MessageLayoutTable[1], MessageLayoutTable[4]);
  EXPECT_EQ(MessageLayoutTable[15], MessageLayoutTable[51]);
  for (uint32_t slot : {42u, 60u, 78u}) EXPECT_EQ(MessageLayoutTable[24], MessageLayoutTable[slot]);
  EXPECT_EQ(LayoutOf(15), (std::vector<uint8_t>{3, 24, 26, 25, 32, 1}));
  EXPECT_EQ(LayoutOf(10), (std::vector<uint8_t>{3, 13, 6, 8, 10, 5, 7, 9, 1, 1}));
  EXPECT_EQ(LayoutOf(63), (std::vector<uint8_t>{3, 31, 1}));
}

struct IndexCase {
  uint8_t Command;
  uint8_t Subcommand;
  uint32_t Slot;
  const char* Name;  // null: empty slot or none
};

class MessageIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(MessageIndexTest, SlotAndName) {
  const IndexCase& c = GetParam();
  EXPECT_EQ(MessageIndex(c.Command, c.Subcommand), c.Slot);
  const char* name = c.Slot < kMessageNameSlots ? MessageNameTable[c.Slot] : nullptr;
  if (c.Name == nullptr) {
    EXPECT_EQ(name, nullptr);
  } else {
    EXPECT_STREQ(name, c.Name);
  }
  if (c.Slot >= kMessageLayoutSlots || name == nullptr) return;
  EXPECT_NE(MessageLayoutTable[c.Slot], nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MessageIndexTest,
    ::testing::Values(
        IndexCase{0x02, 0x80, 2, "CONNECT_REQ"}, IndexCase{0xFF, 0x80, 24, "MANUFACTURER_REQ"},
        IndexCase{0xFF, 0x81, 42, "MANUFACTURER_CONF"},
        IndexCase{0xFF, 0x82, 60, "MANUFACTURER_IND"},
        IndexCase{0xFF, 0x83, 78, "MANUFACTURER_RESP"},
        IndexCase{0x41, 0x81, 28, "SELECT_B_PROTOCOL_CONF"},
        IndexCase{0x86, 0x82, 51, "DATA_B3_IND"}, IndexCase{0x02, 0x02, 38, "CONNECT_IND"},
        IndexCase{0x92, 0x80, 11, "CONNECT_B3_REQ"}, IndexCase{0x8F, 0x80, 24, "MANUFACTURER_REQ"},
        IndexCase{0x81, 0x80, 10, "SELECT_B_PROTOCOL_REQ"}, IndexCase{0x8A, 0x80, 19, "ALERT_CONF"},
        IndexCase{0x06, 0x81, 24, "MANUFACTURER_REQ"}, IndexCase{0x14, 0x81, 38, "CONNECT_IND"},
        IndexCase{0x4E, 0x80, 78, "MANUFACTURER_RESP"}, IndexCase{0x01, 0x82, 37, nullptr},
        IndexCase{0x4F, 0x80, 79, nullptr}, IndexCase{0x50, 0x80, 80, nullptr},
        IndexCase{0x7F, 0x83, 181, nullptr}, IndexCase{0x00, 0x00, 0, nullptr}));

TEST(MessageIndex, RangeOverAllPairs) {
  uint32_t highest = 0;
  for (int command = 0; command < 256; ++command) {
    for (int sub = 0; sub < 256; ++sub) {
      highest = std::max(highest, MessageIndex(uint8_t(command), uint8_t(sub)));
    }
  }
  EXPECT_EQ(highest, 181u);
  EXPECT_EQ(MessageLayoutTable[MessageIndex(0xFF, 0x80)],
            MessageLayoutTable[MessageIndex(0xFF, 0x83)]);
}

TEST(IsCatalogued, OnlyTheCataloguePairs) {
  int catalogued = 0;
  for (int command = 0; command < 256; ++command) {
    for (int sub = 0; sub < 256; ++sub) {
      if (!IsCatalogued(uint8_t(command), uint8_t(sub))) continue;
      ++catalogued;
      EXPECT_EQ(sub & 0xFC, 0x80) << command << " " << sub;
      EXPECT_NE(MessageNameTable[MessageIndex(uint8_t(command), uint8_t(sub))], nullptr);
    }
  }
  EXPECT_EQ(catalogued, 48);
  // Pairs that land on a filled slot without being its message.
  const uint8_t strangers[][2] = {{0x14, 0x81}, {0x02, 0x02}, {0x06, 0x81}, {0x8F, 0x80},
                                  {0x92, 0x80}, {0x4E, 0x80}, {0x86, 0x02}};
  for (const auto& pair : strangers) {
    EXPECT_FALSE(IsCatalogued(pair[0], pair[1])) << int(pair[0]) << " " << int(pair[1]);
  }
  EXPECT_TRUE(IsCatalogued(0x02, 0x80));
  EXPECT_TRUE(IsCatalogued(0xFF, 0x83));
}

}  // namespace
