// The parameter and message catalogues: what the formatter relies on, and the
// catalogue's messages against CAPI 2.0's commands and subcommands.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capi/message.h"
#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"

namespace {

using decoder::FindMessage;
using decoder::LayoutOf;
using decoder::MessageEntry;
using decoder::Messages;
using decoder::Param;
using decoder::ParameterOf;
using decoder::ParameterTable;
using decoder::ParamKind;

TEST(ParameterTable, LabelsUniqueAndLongestFits) {
  std::set<std::string_view> labels;
  std::size_t longest = 0;
  for (const decoder::ParameterEntry& entry : ParameterTable) {
    EXPECT_TRUE(labels.insert(entry.Label).second) << entry.Label;
    longest = std::max(longest, entry.Label.size());
  }
  EXPECT_EQ(longest, std::string_view("FacilityConfirmationParameter").size());
  EXPECT_EQ(ParameterOf(Param::ControllerPlciNcci).Label, "Controller/PLCI/NCCI");
}

TEST(ParameterTable, NestedStructsAndTheirMembers) {
  for (const decoder::ParameterEntry& entry : ParameterTable) {
    EXPECT_EQ(entry.Kind == ParamKind::NestedStruct, !entry.Members.empty()) << entry.Label;
    for (const Param member : entry.Members) {
      EXPECT_NE(ParameterOf(member).Kind, ParamKind::NestedStruct) << entry.Label;
    }
  }
  const std::vector<Param> bProtocol(ParameterOf(Param::BProtocol).Members.begin(),
                                     ParameterOf(Param::BProtocol).Members.end());
  EXPECT_EQ(bProtocol, (std::vector<Param>{Param::B1protocol, Param::B2protocol, Param::B3protocol,
                                           Param::B1configuration, Param::B2configuration,
                                           Param::B3configuration}));
  const std::vector<Param> additionalInfo(ParameterOf(Param::AdditionalInfo).Members.begin(),
                                          ParameterOf(Param::AdditionalInfo).Members.end());
  EXPECT_EQ(additionalInfo, (std::vector<Param>{Param::BChannelinformation, Param::Keypadfacility,
                                                Param::Useruserdata, Param::Facilitydataarray}));
}

TEST(MessageCatalogue, NamesAreCommandAndSubcommand) {
  struct Command {
    uint8_t Value;
    const char* Name;
  };
  const Command commands[] = {
      {capi::kAlert, "ALERT"},
      {capi::kConnect, "CONNECT"},
      {capi::kConnectActive, "CONNECT_ACTIVE"},
      {capi::kDisconnect, "DISCONNECT"},
      {capi::kListen, "LISTEN"},
      {capi::kInfo, "INFO"},
      {capi::kFacility, "FACILITY"},
      {capi::kSelectBProtocol, "SELECT_B_PROTOCOL"},
      {capi::kConnectB3, "CONNECT_B3"},
      {capi::kConnectB3Active, "CONNECT_B3_ACTIVE"},
      {capi::kDisconnectB3, "DISCONNECT_B3"},
      {capi::kDataB3, "DATA_B3"},
      {capi::kResetB3, "RESET_B3"},
      {capi::kConnectB3T90Active, "CONNECT_B3_T90_ACTIVE"},
      {capi::kManufacturer, "MANUFACTURER"},
  };
  const char* const rows[] = {"_REQ", "_CONF", "_IND", "_RESP"};
  std::set<std::pair<uint8_t, uint8_t>> pairs;
  std::size_t longest = 0;
  for (const MessageEntry& m : Messages()) {
    EXPECT_TRUE(pairs.insert({m.Command, m.Subcommand}).second) << m.Name;
    const auto command = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const Command& c) { return c.Value == m.Command; });
    ASSERT_NE(command, std::end(commands)) << m.Name;
    ASSERT_EQ(m.Subcommand & 0xFC, capi::kReq) << m.Name;
    EXPECT_EQ(m.Name, std::string(command->Name) + rows[m.Subcommand & 3]);
    longest = std::max(longest, m.Name.size());
  }
  EXPECT_EQ(pairs.size(), 48u);
  EXPECT_EQ(longest, std::string_view("CONNECT_B3_T90_ACTIVE_RESP").size());
}

TEST(MessageCatalogue, Layouts) {
  std::set<std::vector<Param>> distinct;
  for (const MessageEntry& m : Messages()) {
    const std::vector<Param> layout(m.Layout.begin(), m.Layout.end());
    distinct.insert(layout);
    ASSERT_FALSE(layout.empty()) << m.Name;
    EXPECT_EQ(layout.front(), Param::ControllerPlciNcci) << m.Name;
    for (std::size_t i = 0; i < layout.size(); ++i) {
      // The data dump reads DataLength right after Data.
      if (layout[i] == Param::Data) {
        ASSERT_LT(i + 1, layout.size()) << m.Name;
        EXPECT_EQ(layout[i + 1], Param::DataLength) << m.Name;
      }
      // Members of a nested struct stand only inside it.
      for (const decoder::ParameterEntry& nested : ParameterTable) {
        EXPECT_EQ(std::count(nested.Members.begin(), nested.Members.end(), layout[i]), 0)
            << m.Name << " " << ParameterOf(layout[i]).Label;
      }
    }
  }
  EXPECT_EQ(distinct.size(), 23u);

  auto layoutOf = [](uint8_t command, uint8_t subcommand) {
    const MessageEntry* m = FindMessage(command, subcommand);
    return m != nullptr ? std::vector<Param>(m->Layout.begin(), m->Layout.end())
                        : std::vector<Param>{};
  };
  using enum Param;
  EXPECT_EQ(layoutOf(capi::kDataB3, capi::kReq),
            (std::vector<Param>{ControllerPlciNcci, Data, DataLength, DataHandle, Flags}));
  EXPECT_EQ(layoutOf(capi::kDataB3, capi::kInd), layoutOf(capi::kDataB3, capi::kReq));
  EXPECT_EQ(layoutOf(capi::kDataB3, capi::kConf),
            (std::vector<Param>{ControllerPlciNcci, DataHandle, Info}));
  EXPECT_EQ(layoutOf(capi::kSelectBProtocol, capi::kReq),
            (std::vector<Param>{ControllerPlciNcci, BProtocol}));
  EXPECT_EQ(layoutOf(capi::kFacility, capi::kResp),
            (std::vector<Param>{ControllerPlciNcci, FacilitySelector}));
  for (uint8_t sub : {capi::kConf, capi::kInd, capi::kResp}) {
    EXPECT_EQ(layoutOf(capi::kManufacturer, sub), layoutOf(capi::kManufacturer, capi::kReq));
  }
}

// In a 64-bit process only DATA_B3_REQ and DATA_B3_IND differ: Data64 after Flags.
TEST(MessageCatalogue, LayoutsOfA64BitProcess) {
  using enum Param;
  for (const MessageEntry& m : Messages()) {
    const std::span<const Param> narrow = LayoutOf(m, capi::Abi::k32);
    const std::span<const Param> wide = LayoutOf(m, capi::Abi::k64);
    EXPECT_EQ(narrow.data(), m.Layout.data()) << m.Name;
    std::vector<Param> expected(m.Layout.begin(), m.Layout.end());
    if (m.Command == capi::kDataB3 && (m.Subcommand == capi::kReq || m.Subcommand == capi::kInd)) {
      expected.push_back(Data64);
    }
    EXPECT_EQ(std::vector<Param>(wide.begin(), wide.end()), expected) << m.Name;
  }
  EXPECT_EQ(ParameterOf(Data64).Label, "Data64");
  EXPECT_EQ(ParameterOf(Data64).Kind, ParamKind::Data64Pointer);
}

TEST(FindMessage, OnlyTheExactPairs) {
  int found = 0;
  for (int command = 0; command < 256; ++command) {
    for (int sub = 0; sub < 256; ++sub) {
      const MessageEntry* m = FindMessage(uint8_t(command), uint8_t(sub));
      if (m == nullptr) continue;
      ++found;
      EXPECT_EQ(m->Command, command);
      EXPECT_EQ(m->Subcommand, sub);
    }
  }
  EXPECT_EQ(found, 48);
  ASSERT_NE(FindMessage(0x02, 0x80), nullptr);
  EXPECT_EQ(FindMessage(0x02, 0x80)->Name, "CONNECT_REQ");
  ASSERT_NE(FindMessage(0xFF, 0x83), nullptr);
  EXPECT_EQ(FindMessage(0xFF, 0x83)->Name, "MANUFACTURER_RESP");
  // Pairs that share the low bits of a catalogued one.
  const uint8_t strangers[][2] = {{0x14, 0x81}, {0x02, 0x02}, {0x06, 0x81}, {0x8F, 0x80},
                                  {0x92, 0x80}, {0x4E, 0x80}, {0x86, 0x02}, {0x02, 0xC0}};
  for (const auto& pair : strangers) {
    EXPECT_EQ(FindMessage(pair[0], pair[1]), nullptr) << int(pair[0]) << " " << int(pair[1]);
  }
}

}  // namespace
