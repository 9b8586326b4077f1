#include "tools/capi-report/model/capi_values.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tools/capi-report/model/value_table.h"

namespace capi_report {
namespace {

// Each table is sorted by value.
constexpr Named kInfo[] = {
    {0x0000, "Request accepted"},
    {0x0001, "NCPI not supported by the current protocol, NCPI ignored"},
    {0x0002, "Flags not supported by the current protocol, flags ignored"},
    {0x0003, "Alert already sent by another application"},
    {0x1001, "Too many applications"},
    {0x1002, "Logical block size too small, must be at least 128 bytes"},
    {0x1003, "Buffer exceeds 64 kbytes"},
    {0x1004, "Message buffer size too small, must be at least 1024 bytes"},
    {0x1005, "Maximum number of logical connections not supported"},
    {0x1006, "Reserved"},
    {0x1007, "Message not accepted because of an internal busy condition"},
    {0x1008, "OS resource error (no memory)"},
    {0x1009, "COMMON-ISDN-API not installed"},
    {0x100A, "Controller does not support external equipment"},
    {0x100B, "Controller supports external equipment only"},
    {0x1101, "Illegal application number"},
    {0x1102, "Illegal command or subcommand, or message length less than 12 bytes"},
    {0x1103, "Message not accepted because of a queue full condition"},
    {0x1104, "Queue is empty"},
    {0x1105, "Queue overflow, a message was lost"},
    {0x1106, "Unknown notification parameter"},
    {0x1107, "Message not accepted because of an internal busy condition"},
    {0x1108, "OS resource error (no memory)"},
    {0x1109, "COMMON-ISDN-API not installed"},
    {0x110A, "Controller does not support external equipment"},
    {0x110B, "Controller supports external equipment only"},
    {0x2001, "Message not supported in the current state"},
    {0x2002, "Illegal Controller/PLCI/NCCI"},
    {0x2003, "No PLCI available"},
    {0x2004, "No NCCI available"},
    {0x2005, "No Listen resources available"},
    {0x2006, "No fax resources available (protocol T.30)"},
    {0x2007, "Illegal message parameter coding"},
    {0x3001, "B1 protocol not supported"},
    {0x3002, "B2 protocol not supported"},
    {0x3003, "B3 protocol not supported"},
    {0x3004, "B1 protocol parameter not supported"},
    {0x3005, "B2 protocol parameter not supported"},
    {0x3006, "B3 protocol parameter not supported"},
    {0x3007, "B protocol combination not supported"},
    {0x3008, "NCPI not supported"},
    {0x3009, "CIP Value unknown"},
    {0x300A, "Flags not supported (reserved bits)"},
    {0x300B, "Facility not supported"},
    {0x300C, "Data length not supported by the current protocol"},
    {0x300D, "Reset procedure not supported by the current protocol"},
    {0x300E, "Supplementary service not supported"},
    {0x300F, "Request not allowed in this state"},
    {0x3010, "Facility specific function not supported"},
};

// Reasons of the protocol layers.
constexpr Named kLayerErrors[] = {
    {0x3301, "Protocol error layer 1 (broken line or B channel removed by signalling)"},
    {0x3302, "Protocol error layer 2"},
    {0x3303, "Protocol error layer 3"},
    {0x3304, "Another application got that call"},
};

// Reason_B3 of the T.30 fax protocol.
constexpr Named kFaxErrors[] = {
    {0x3311, "Connecting not successful (remote station is no fax G3 machine)"},
    {0x3312, "Connecting not successful (training error)"},
    {0x3313, "Disconnected before transfer (remote station does not support transfer mode)"},
    {0x3314, "Disconnected during transfer (remote abort)"},
    {0x3315, "Disconnected during transfer (remote procedure error)"},
    {0x3316, "Disconnected during transfer (local transmit data underflow)"},
    {0x3317, "Disconnected during transfer (local receive data overflow)"},
    {0x3318, "Disconnected during transfer (local abort)"},
    {0x3319, "Illegal parameter coding (e.g. SFF coding error)"},
};

// Reason_B3 of the modem protocols.
constexpr Named kModemErrors[] = {
    {0x3500, "Normal end of connection"},
    {0x3501, "Carrier lost"},
    {0x3502, "Error on negotiation, i.e. no modem with error correction at the other end"},
    {0x3503, "No answer to protocol request"},
    {0x3504, "Remote modem only works in synchronous mode"},
    {0x3505, "Framing fails"},
    {0x3506, "Protocol negotiation fails"},
    {0x3507, "Other modem sends wrong protocol request"},
    {0x3508, "Sync information (data or flags) missing"},
    {0x3509, "Normal end of connection from the other modem"},
    {0x350A, "No answer from the other modem"},
    {0x350B, "Protocol error"},
    {0x350C, "Error on compression"},
    {0x350D, "No connect (timeout or wrong modulation)"},
    {0x350E, "No protocol fall-back allowed"},
    {0x350F, "No modem or fax at the requested number"},
    {0x3510, "Handshake error"},
};

// The classes of Info values, for a value that its class does not define.
constexpr Named kInfoClasses[] = {
    {0x00, "informative, the request was processed"},
    {0x10, "an error concerning CAPI_REGISTER"},
    {0x11, "an error concerning the message exchange"},
    {0x20, "an error concerning resources or coding"},
    {0x30, "an error concerning the requested services"},
    {0x33, "an error of the protocol layers"},
    {0x35, "an error of the modem protocols"},
};

// ISDN cause values (ETS 300 102-1, Q.850), without the extension bit.
constexpr Named kCauses[] = {
    {1, "Unallocated (unassigned) number"},
    {2, "No route to specified transit network"},
    {3, "No route to destination"},
    {6, "Channel unacceptable"},
    {7, "Call awarded and being delivered in an established channel"},
    {16, "Normal call clearing"},
    {17, "User busy"},
    {18, "No user responding"},
    {19, "No answer from user (user alerted)"},
    {20, "Subscriber absent"},
    {21, "Call rejected"},
    {22, "Number changed"},
    {26, "Non-selected user clearing"},
    {27, "Destination out of order"},
    {28, "Invalid number format (incomplete number)"},
    {29, "Facility rejected"},
    {30, "Response to STATUS ENQUIRY"},
    {31, "Normal, unspecified"},
    {34, "No circuit/channel available"},
    {38, "Network out of order"},
    {41, "Temporary failure"},
    {42, "Switching equipment congestion"},
    {43, "Access information discarded"},
    {44, "Requested circuit/channel not available"},
    {47, "Resources unavailable, unspecified"},
    {49, "Quality of service unavailable"},
    {50, "Requested facility not subscribed"},
    {57, "Bearer capability not authorized"},
    {58, "Bearer capability not presently available"},
    {63, "Service or option not available, unspecified"},
    {65, "Bearer capability not implemented"},
    {66, "Channel type not implemented"},
    {69, "Requested facility not implemented"},
    {70, "Only restricted digital information bearer capability is available"},
    {79, "Service or option not implemented, unspecified"},
    {81, "Invalid call reference value"},
    {82, "Identified channel does not exist"},
    {83, "A suspended call exists, but this call identity does not"},
    {84, "Call identity in use"},
    {85, "No call suspended"},
    {86, "Call having the requested call identity has been cleared"},
    {88, "Incompatible destination"},
    {91, "Invalid transit network selection"},
    {95, "Invalid message, unspecified"},
    {96, "Mandatory information element is missing"},
    {97, "Message type non-existent or not implemented"},
    {98, "Message not compatible with call state or message type non-existent"},
    {99, "Information element non-existent or not implemented"},
    {100, "Invalid information element contents"},
    {101, "Message not compatible with call state"},
    {102, "Recovery on timer expiry"},
    {111, "Protocol error, unspecified"},
    {127, "Interworking, unspecified"},
};

constexpr Named kCip[] = {
    {0, "No predefined profile"},
    {1, "Speech"},
    {2, "Unrestricted digital information"},
    {3, "Restricted digital information"},
    {4, "3.1 kHz audio"},
    {5, "7 kHz audio"},
    {6, "Video"},
    {7, "Packet mode"},
    {8, "56 kbit/s rate adaptation"},
    {9, "Unrestricted digital information with tones/announcements"},
    {16, "Telephony"},
    {17, "Group 2/3 facsimile"},
    {18, "Group 4 facsimile class 1"},
    {19, "Teletex basic and mixed mode, Group 4 facsimile classes II and III"},
    {20, "Teletex basic and processable mode"},
    {21, "Teletex basic mode"},
    {22, "International interworking for Videotex"},
    {23, "Telex"},
    {24, "Message Handling Systems (X.400)"},
    {25, "OSI application (X.200)"},
    {26, "7 kHz telephony"},
    {27, "Video telephony, first connection"},
    {28, "Video telephony, second connection"},
};

constexpr Named kB1[] = {
    {0, "64 kbit/s with HDLC framing"},
    {1, "64 kbit/s bit-transparent operation with byte framing from the network"},
    {2, "V.110 asynchronous operation with start/stop byte framing"},
    {3, "V.110 synchronous operation with HDLC framing"},
    {4, "T.30 modem for fax group 3"},
    {5, "64 kbit/s inverted with HDLC framing"},
    {6, "56 kbit/s bit-transparent operation with byte framing from the network"},
    {7, "Modem with full negotiation"},
    {8, "Modem asynchronous operation with start/stop byte framing"},
    {9, "Modem synchronous operation with HDLC framing"},
};

constexpr Named kB2[] = {
    {0, "ISO 7776 (X.75 SLP)"},
    {1, "Transparent"},
    {2, "SDLC"},
    {3, "LAPD according to Q.921 for D channel X.25"},
    {4, "T.30 for fax group 3"},
    {5, "Point-to-Point Protocol (PPP)"},
    {6, "Transparent (ignoring framing errors of B1 protocol)"},
    {7, "Modem error correction and compression (V.42 bis or MNP5)"},
    {8, "ISO 7776 (X.75 SLP) with V.42 bis compression"},
    {9, "V.120 asynchronous mode"},
    {10, "V.120 asynchronous mode with V.42 bis compression"},
    {11, "V.120 bit-transparent mode"},
    {12, "LAPD according to Q.921 with free SAPI selection"},
};

constexpr Named kB3[] = {
    {0, "Transparent"},
    {1, "T.90NL with compatibility to T.70NL"},
    {2, "ISO 8208 (X.25 DTE-DTE)"},
    {3, "X.25 DCE"},
    {4, "T.30 for fax group 3"},
    {5, "T.30 for fax group 3 with extensions"},
    {7, "Modem"},
};

// CONNECT_RESP and CONNECT_B3_RESP: how the application answered the call.
constexpr Named kReject[] = {
    {0, "Accept the call"},
    {1, "Ignore the call"},
    {2, "Reject the call, normal call clearing"},
    {3, "Reject the call, user busy"},
    {4, "Reject the call, requested circuit/channel not available"},
    {5, "Reject the call, facility rejected"},
    {6, "Reject the call, channel unacceptable"},
    {7, "Reject the call, incompatible destination"},
    {8, "Reject the call, destination out of order"},
};

static_assert(Ascending(kInfo) && Ascending(kLayerErrors) && Ascending(kFaxErrors) &&
              Ascending(kModemErrors) && Ascending(kInfoClasses) && Ascending(kCauses) &&
              Ascending(kCip) && Ascending(kB1) && Ascending(kB2) && Ascending(kB3) &&
              Ascending(kReject));

constexpr std::string_view kNoCause = "Normal clearing, no cause available";

std::string CauseReason(uint32_t value) {
  const std::string_view cause = CauseText(value & 0x7F);
  std::string text = "ISDN cause ";
  text += std::to_string(value & 0x7F);
  if (!cause.empty()) {
    text += ": ";
    text += cause;
  }
  return text;
}

}  // namespace

std::string InfoText(uint32_t info) {
  if ((info & 0xFF00) == 0x3400 && info <= 0xFFFF) return CauseReason(info);
  std::string_view text = Find(kInfo, info);
  if (text.empty()) text = Find(kLayerErrors, info);
  if (text.empty()) text = Find(kFaxErrors, info);
  if (text.empty()) text = Find(kModemErrors, info);
  if (!text.empty()) return std::string(text);
  const std::string_view kind = info <= 0xFFFF ? Find(kInfoClasses, info >> 8) : "";
  if (kind.empty()) return {};
  char klass[8];
  std::snprintf(klass, sizeof klass, "%02Xxx", static_cast<unsigned>(info >> 8));
  return "undefined value of class 0x" + std::string(klass) + ": " + std::string(kind);
}

std::string ReasonText(uint32_t reason) {
  if (reason == 0) return std::string(kNoCause);
  return InfoText(reason);
}

std::string_view CauseText(uint32_t cause) {
  return Find(kCauses, cause);
}
std::string_view CipText(uint32_t cip) {
  return Find(kCip, cip);
}
std::string_view B1ProtocolText(uint32_t protocol) {
  return Find(kB1, protocol);
}
std::string_view B2ProtocolText(uint32_t protocol) {
  return Find(kB2, protocol);
}
std::string_view B3ProtocolText(uint32_t protocol) {
  return Find(kB3, protocol);
}
std::string_view RejectText(uint32_t reject) {
  return Find(kReject, reject);
}

bool NormalClearing(uint32_t reason) {
  // No cause, "normal call clearing" (16) and "normal, unspecified" (31), each
  // with the extension bit as the network sends it.
  return reason == 0 || reason == 0x3490 || reason == 0x349F;
}

bool NormalClearingB3(uint32_t reasonB3) {
  // The modems' normal ends, by this side or by the other modem.
  return reasonB3 == 0 || reasonB3 == 0x3500 || reasonB3 == 0x3509;
}

bool Failing(std::string_view parameter, uint32_t value) {
  if (parameter == "Info" || parameter == "Result") return value > 0xFF;
  if (parameter == "Reason") return !NormalClearing(value);
  if (parameter == "Reason_B3") return !NormalClearingB3(value);
  return false;
}

std::string Explain(std::string_view parameter, uint32_t value) {
  if (parameter == "Info") return InfoText(value);
  if (parameter == "Reason" || parameter == "Reason_B3") return ReasonText(value);
  if (parameter == "CIPValue") return std::string(CipText(value));
  if (parameter == "B1protocol") return std::string(B1ProtocolText(value));
  if (parameter == "B2protocol") return std::string(B2ProtocolText(value));
  if (parameter == "B3protocol") return std::string(B3ProtocolText(value));
  if (parameter == "Reject") return std::string(RejectText(value));
  return {};
}

bool Explained(std::string_view parameter) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "Info",       "Reason",     "Reason_B3",  "CIPValue",
      "B1protocol", "B2protocol", "B3protocol", "Reject"};
  return std::find(kNames.begin(), kNames.end(), parameter) != kNames.end();
}

}  // namespace capi_report
