#include "decoder/message_catalogue.h"

namespace {

// The 23 layouts; numbers index ParameterTable.
constexpr uint8_t kAddressAdditionalInfo[] = {3, 4, 12, 39, 47, 28, 1, 1};
constexpr uint8_t kConnectReq[] = {3, 20, 14, 16, 15, 17, 13, 6,  8,  10, 5, 7,
                                   9, 1,  11, 40, 34, 4,  12, 39, 47, 28, 1, 1};
constexpr uint8_t kListenReq[] = {3, 37, 18, 19, 16, 17, 1};
constexpr uint8_t kInfoReq[] = {3, 14, 4, 12, 39, 47, 28, 1, 1};
constexpr uint8_t kFacilityReq[] = {3, 31, 30, 1};
constexpr uint8_t kSelectBProtocolReq[] = {3, 13, 6, 8, 10, 5, 7, 9, 1, 1};
constexpr uint8_t kAddressNcpi[] = {3, 43, 1};
constexpr uint8_t kDataB3[] = {3, 24, 26, 25, 32, 1};
constexpr uint8_t kAddressInfo[] = {3, 35, 1};
constexpr uint8_t kManufacturer[] = {3, 42, 21, 33, 41, 1};
constexpr uint8_t kFacilityConf[] = {3, 35, 31, 27, 1};
constexpr uint8_t kDataB3Conf[] = {3, 25, 35, 1};
constexpr uint8_t kConnectInd[] = {3, 20, 14, 16, 15, 17, 11, 40, 34, 4, 12, 39, 47, 28, 1, 1};
constexpr uint8_t kConnectActiveInd[] = {3, 22, 23, 40, 1};
constexpr uint8_t kDisconnectInd[] = {3, 44, 1};
constexpr uint8_t kInfoInd[] = {3, 38, 36, 1};
constexpr uint8_t kFacilityInd[] = {3, 31, 29, 1};
constexpr uint8_t kDisconnectB3Ind[] = {3, 45, 43, 1};
constexpr uint8_t kConnectResp[] = {3,  46, 13, 6, 8,  10, 5,  7,  9, 1,
                                    22, 23, 40, 4, 12, 39, 47, 28, 1, 1};
constexpr uint8_t kAddressOnly[] = {3, 1};
constexpr uint8_t kFacilityResp[] = {3, 31, 1};
constexpr uint8_t kConnectB3Resp[] = {3, 46, 43, 1};
constexpr uint8_t kDataB3Resp[] = {3, 25, 1};

struct CatalogueMessage {
  uint8_t Command;
  uint8_t Subcommand;
  const char* Name;
  const uint8_t* Layout;
};

constexpr CatalogueMessage kMessages[] = {
    {0x01, 0x80, "ALERT_REQ", kAddressAdditionalInfo},
    {0x02, 0x80, "CONNECT_REQ", kConnectReq},
    {0x04, 0x80, "DISCONNECT_REQ", kAddressAdditionalInfo},
    {0x05, 0x80, "LISTEN_REQ", kListenReq},
    {0x08, 0x80, "INFO_REQ", kInfoReq},
    {0x80, 0x80, "FACILITY_REQ", kFacilityReq},
    {0x41, 0x80, "SELECT_B_PROTOCOL_REQ", kSelectBProtocolReq},
    {0x82, 0x80, "CONNECT_B3_REQ", kAddressNcpi},
    {0x84, 0x80, "DISCONNECT_B3_REQ", kAddressNcpi},
    {0x86, 0x80, "DATA_B3_REQ", kDataB3},
    {0x87, 0x80, "RESET_B3_REQ", kAddressNcpi},
    {0x01, 0x81, "ALERT_CONF", kAddressInfo},
    {0x02, 0x81, "CONNECT_CONF", kAddressInfo},
    {0x04, 0x81, "DISCONNECT_CONF", kAddressInfo},
    {0x05, 0x81, "LISTEN_CONF", kAddressInfo},
    {0xFF, 0x80, "MANUFACTURER_REQ", kManufacturer},
    {0x08, 0x81, "INFO_CONF", kAddressInfo},
    {0x80, 0x81, "FACILITY_CONF", kFacilityConf},
    {0x41, 0x81, "SELECT_B_PROTOCOL_CONF", kAddressInfo},
    {0x82, 0x81, "CONNECT_B3_CONF", kAddressInfo},
    {0x84, 0x81, "DISCONNECT_B3_CONF", kAddressInfo},
    {0x86, 0x81, "DATA_B3_CONF", kDataB3Conf},
    {0x87, 0x81, "RESET_B3_CONF", kAddressInfo},
    {0x02, 0x82, "CONNECT_IND", kConnectInd},
    {0x03, 0x82, "CONNECT_ACTIVE_IND", kConnectActiveInd},
    {0x04, 0x82, "DISCONNECT_IND", kDisconnectInd},
    {0xFF, 0x81, "MANUFACTURER_CONF", kManufacturer},
    {0x08, 0x82, "INFO_IND", kInfoInd},
    {0x80, 0x82, "FACILITY_IND", kFacilityInd},
    {0x82, 0x82, "CONNECT_B3_IND", kAddressNcpi},
    {0x83, 0x82, "CONNECT_B3_ACTIVE_IND", kAddressNcpi},
    {0x84, 0x82, "DISCONNECT_B3_IND", kDisconnectB3Ind},
    {0x86, 0x82, "DATA_B3_IND", kDataB3},
    {0x87, 0x82, "RESET_B3_IND", kAddressNcpi},
    {0x88, 0x82, "CONNECT_B3_T90_ACTIVE_IND", kAddressNcpi},
    {0x02, 0x83, "CONNECT_RESP", kConnectResp},
    {0x03, 0x83, "CONNECT_ACTIVE_RESP", kAddressOnly},
    {0x04, 0x83, "DISCONNECT_RESP", kAddressOnly},
    {0xFF, 0x82, "MANUFACTURER_IND", kManufacturer},
    {0x08, 0x83, "INFO_RESP", kAddressOnly},
    {0x80, 0x83, "FACILITY_RESP", kFacilityResp},
    {0x82, 0x83, "CONNECT_B3_RESP", kConnectB3Resp},
    {0x83, 0x83, "CONNECT_B3_ACTIVE_RESP", kAddressOnly},
    {0x84, 0x83, "DISCONNECT_B3_RESP", kAddressOnly},
    {0x86, 0x83, "DATA_B3_RESP", kDataB3Resp},
    {0x87, 0x83, "RESET_B3_RESP", kAddressOnly},
    {0x88, 0x83, "CONNECT_B3_T90_ACTIVE_RESP", kAddressOnly},
    {0xFF, 0x83, "MANUFACTURER_RESP", kManufacturer},
};

// Command and Subcommand of the message in each slot, as Command * 256 + Subcommand.
constexpr std::array<uint16_t, kMessageNameSlots> BuildPairs() {
  std::array<uint16_t, kMessageNameSlots> pairs{};
  for (const CatalogueMessage& m : kMessages) {
    pairs[MessageIndex(m.Command, m.Subcommand)] =
        static_cast<uint16_t>(m.Command << 8 | m.Subcommand);
  }
  return pairs;
}

constexpr std::array<uint16_t, kMessageNameSlots> kSlotPairs = BuildPairs();

}  // namespace

constexpr std::array<const char*, kMessageNameSlots> MessageNameTable = [] {
  std::array<const char*, kMessageNameSlots> names{};
  for (const CatalogueMessage& m : kMessages) names[MessageIndex(m.Command, m.Subcommand)] = m.Name;
  return names;
}();

constexpr std::array<const uint8_t*, kMessageLayoutSlots> MessageLayoutTable = [] {
  std::array<const uint8_t*, kMessageLayoutSlots> layouts{};
  for (const CatalogueMessage& m : kMessages) {
    layouts[MessageIndex(m.Command, m.Subcommand)] = m.Layout;
  }
  return layouts;
}();

bool IsCatalogued(uint8_t command, uint8_t subcommand) {
  const uint32_t slot = MessageIndex(command, subcommand);
  return slot < kMessageNameSlots && MessageNameTable[slot] != nullptr &&
         kSlotPairs[slot] == (command << 8 | subcommand);
}
