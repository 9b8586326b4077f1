#include "decoder/message_catalogue.h"

#include <array>

#include "capi/message.h"

namespace decoder {

namespace {

using enum Param;

// The 23 layouts, and DATA_B3's in a 64-bit process.
constexpr Param kAddressAdditionalInfo[] = {ControllerPlciNcci, AdditionalInfo};
constexpr Param kConnectReq[] = {ControllerPlciNcci,
                                 CIPValue,
                                 CalledPartyNumber,
                                 CallingPartyNumber,
                                 CalledPartySubaddress,
                                 CallingPartySubaddress,
                                 BProtocol,
                                 BC,
                                 LLC,
                                 HLC,
                                 AdditionalInfo};
constexpr Param kListenReq[] = {ControllerPlciNcci, InfoMask,           CIPmask,
                                CIPmask2,           CallingPartyNumber, CallingPartySubaddress};
constexpr Param kInfoReq[] = {ControllerPlciNcci, CalledPartyNumber, AdditionalInfo};
constexpr Param kFacilityReq[] = {ControllerPlciNcci, FacilitySelector, FacilityRequestParameter};
constexpr Param kSelectBProtocolReq[] = {ControllerPlciNcci, BProtocol};
constexpr Param kAddressNcpi[] = {ControllerPlciNcci, NCPI};
constexpr Param kDataB3Layout[] = {ControllerPlciNcci, Data, DataLength, DataHandle, Flags};
constexpr Param kDataB3Layout64[] = {ControllerPlciNcci, Data,  DataLength,
                                     DataHandle,         Flags, Data64};
constexpr Param kAddressInfo[] = {ControllerPlciNcci, Info};
constexpr Param kManufacturerLayout[] = {ControllerPlciNcci, ManuID, Class, Function, ManuData};
constexpr Param kFacilityConf[] = {ControllerPlciNcci, Info, FacilitySelector,
                                   FacilityConfirmationParameter};
constexpr Param kDataB3Conf[] = {ControllerPlciNcci, DataHandle, Info};
constexpr Param kConnectInd[] = {ControllerPlciNcci,
                                 CIPValue,
                                 CalledPartyNumber,
                                 CallingPartyNumber,
                                 CalledPartySubaddress,
                                 CallingPartySubaddress,
                                 BC,
                                 LLC,
                                 HLC,
                                 AdditionalInfo};
constexpr Param kConnectActiveInd[] = {ControllerPlciNcci, ConnectedNumber, ConnectedSubaddress,
                                       LLC};
constexpr Param kDisconnectInd[] = {ControllerPlciNcci, Reason};
constexpr Param kInfoInd[] = {ControllerPlciNcci, InfoNumber, InfoElement};
constexpr Param kFacilityInd[] = {ControllerPlciNcci, FacilitySelector,
                                  FacilityIndicationParameter};
constexpr Param kDisconnectB3Ind[] = {ControllerPlciNcci, Reason_B3, NCPI};
constexpr Param kConnectResp[] = {ControllerPlciNcci,  Reject, BProtocol,     ConnectedNumber,
                                  ConnectedSubaddress, LLC,    AdditionalInfo};
constexpr Param kAddressOnly[] = {ControllerPlciNcci};
constexpr Param kFacilityResp[] = {ControllerPlciNcci, FacilitySelector};
constexpr Param kConnectB3Resp[] = {ControllerPlciNcci, Reject, NCPI};
constexpr Param kDataB3Resp[] = {ControllerPlciNcci, DataHandle};

// Where the last parameter of a layout of parameters of fixed size lies.
constexpr std::size_t OffsetOfLast(std::span<const Param> layout) {
  std::size_t at = capi::kHeaderSize;
  for (std::size_t i = 0; i + 1 < layout.size(); ++i) {
    switch (ParameterOf(layout[i]).Kind) {
      case ParamKind::WordValue:
        at += 2;
        break;
      case ParamKind::DwordValue:
      case ParamKind::DataPointer:
        at += 4;
        break;
      default:
        throw "not of fixed size";
    }
  }
  return at;
}
static_assert(OffsetOfLast(kDataB3Layout64) == capi::kData64At);

using namespace capi;

constexpr MessageEntry kMessages[] = {
    {kAlert, kReq, "ALERT_REQ", kAddressAdditionalInfo},
    {kConnect, kReq, "CONNECT_REQ", kConnectReq},
    {kDisconnect, kReq, "DISCONNECT_REQ", kAddressAdditionalInfo},
    {kListen, kReq, "LISTEN_REQ", kListenReq},
    {kInfo, kReq, "INFO_REQ", kInfoReq},
    {kFacility, kReq, "FACILITY_REQ", kFacilityReq},
    {kSelectBProtocol, kReq, "SELECT_B_PROTOCOL_REQ", kSelectBProtocolReq},
    {kConnectB3, kReq, "CONNECT_B3_REQ", kAddressNcpi},
    {kDisconnectB3, kReq, "DISCONNECT_B3_REQ", kAddressNcpi},
    {kDataB3, kReq, "DATA_B3_REQ", kDataB3Layout, kDataB3Layout64},
    {kResetB3, kReq, "RESET_B3_REQ", kAddressNcpi},
    {kManufacturer, kReq, "MANUFACTURER_REQ", kManufacturerLayout},
    {kAlert, kConf, "ALERT_CONF", kAddressInfo},
    {kConnect, kConf, "CONNECT_CONF", kAddressInfo},
    {kDisconnect, kConf, "DISCONNECT_CONF", kAddressInfo},
    {kListen, kConf, "LISTEN_CONF", kAddressInfo},
    {kInfo, kConf, "INFO_CONF", kAddressInfo},
    {kFacility, kConf, "FACILITY_CONF", kFacilityConf},
    {kSelectBProtocol, kConf, "SELECT_B_PROTOCOL_CONF", kAddressInfo},
    {kConnectB3, kConf, "CONNECT_B3_CONF", kAddressInfo},
    {kDisconnectB3, kConf, "DISCONNECT_B3_CONF", kAddressInfo},
    {kDataB3, kConf, "DATA_B3_CONF", kDataB3Conf},
    {kResetB3, kConf, "RESET_B3_CONF", kAddressInfo},
    {kManufacturer, kConf, "MANUFACTURER_CONF", kManufacturerLayout},
    {kConnect, kInd, "CONNECT_IND", kConnectInd},
    {kConnectActive, kInd, "CONNECT_ACTIVE_IND", kConnectActiveInd},
    {kDisconnect, kInd, "DISCONNECT_IND", kDisconnectInd},
    {kInfo, kInd, "INFO_IND", kInfoInd},
    {kFacility, kInd, "FACILITY_IND", kFacilityInd},
    {kConnectB3, kInd, "CONNECT_B3_IND", kAddressNcpi},
    {kConnectB3Active, kInd, "CONNECT_B3_ACTIVE_IND", kAddressNcpi},
    {kDisconnectB3, kInd, "DISCONNECT_B3_IND", kDisconnectB3Ind},
    {kDataB3, kInd, "DATA_B3_IND", kDataB3Layout, kDataB3Layout64},
    {kResetB3, kInd, "RESET_B3_IND", kAddressNcpi},
    {kConnectB3T90Active, kInd, "CONNECT_B3_T90_ACTIVE_IND", kAddressNcpi},
    {kManufacturer, kInd, "MANUFACTURER_IND", kManufacturerLayout},
    {kConnect, kResp, "CONNECT_RESP", kConnectResp},
    {kConnectActive, kResp, "CONNECT_ACTIVE_RESP", kAddressOnly},
    {kDisconnect, kResp, "DISCONNECT_RESP", kAddressOnly},
    {kInfo, kResp, "INFO_RESP", kAddressOnly},
    {kFacility, kResp, "FACILITY_RESP", kFacilityResp},
    {kConnectB3, kResp, "CONNECT_B3_RESP", kConnectB3Resp},
    {kConnectB3Active, kResp, "CONNECT_B3_ACTIVE_RESP", kAddressOnly},
    {kDisconnectB3, kResp, "DISCONNECT_B3_RESP", kAddressOnly},
    {kDataB3, kResp, "DATA_B3_RESP", kDataB3Resp},
    {kResetB3, kResp, "RESET_B3_RESP", kAddressOnly},
    {kConnectB3T90Active, kResp, "CONNECT_B3_T90_ACTIVE_RESP", kAddressOnly},
    {kManufacturer, kResp, "MANUFACTURER_RESP", kManufacturerLayout},
};

// Every catalogued Subcommand is one of REQ, CONF, IND and RESP: their low two bits
// and the Command pick the message, 1 + its place in kMessages, 0 for none.
constexpr auto kIndex = [] {
  std::array<uint8_t, 256 * 4> index{};
  for (std::size_t i = 0; i < std::size(kMessages); ++i) {
    index[kMessages[i].Command * 4u + (kMessages[i].Subcommand & 3u)] = static_cast<uint8_t>(i + 1);
  }
  return index;
}();

}  // namespace

std::span<const MessageEntry> Messages() {
  return kMessages;
}

const MessageEntry* FindMessage(uint8_t command, uint8_t subcommand) {
  if ((subcommand & 0xFC) != kReq) return nullptr;
  const uint8_t at = kIndex[command * 4u + (subcommand & 3u)];
  return at != 0 ? &kMessages[at - 1] : nullptr;
}

}  // namespace decoder
