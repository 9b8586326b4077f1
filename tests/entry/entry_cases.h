// Cases of the exported entry points against the simulated library, shared by the
// native tests (entry points called directly, the library behind the fake
// platform) and the Wine tests (the built DLL beside the simulated C2032ORG.DLL).
// Every case scripts the library, makes one call as an application would, and
// names the result and the protocol text that the call must give.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "capi/entry_points.h"
#include "testing/sim_capi/sim_capi.h"
#include "testing/support/capi_message.h"
#include "testing/support/stored_text.h"
#include "tests/entry/context_check.h"
#include "tests/golden/golden_cases.h"

namespace entry {

// The module as a test installs it: the eleven entry points of CAPI2032.dll as an
// application reaches them, and the script and queue of the simulated library behind them.
struct Installation {
  capi::TargetEntryPoints capi;
  SimScript* script;
  SimQueueMessageFn queue;
};

using support::Stored;

// Message blocks carry the tick count: each time stamp becomes "hh:mm:ss:cc".
inline std::string MaskTimes(const std::string& text) {
  namespace form = protocol::text_form;
  static const std::regex kStamp("(" + Literally(form::kLength) + "[0-9]+" +
                                 Literally(form::kBeforeTime) +
                                 ")[0-9]+:[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, kStamp, "$1hh:mm:ss:cc");
}

// The CONNECT_REQ of 43 bytes, ApplID 1, message number 1, and its block.
inline capi::Message ConnectReq() {
  using namespace capi;
  return Message(1, kConnect, kReq, 1)
      .Dword(1)
      .Word(2)
      .Struct(
          "\x80"
          "1234")
      .Struct(std::string_view("\x00\x81"
                               "5678",
                               6))
      .Empty()
      .Empty()
      .Nested(Members().Word(0).Word(1).Word(0).Empty().Empty().Empty())
      .Empty()
      .Empty()
      .Empty()
      .Empty();
}
// Its block, the worked example's, time stamps masked.
inline const std::string& ConnectReqBlock() {
  static const std::string block = MaskTimes(golden::Text("connect_req.out"));
  return block;
}

// A DISCONNECT_IND for ApplID 1, as CAPI_GET_MESSAGE hands it out, and its block.
inline capi::Message DisconnectInd() {
  return capi::Message(1, capi::kDisconnect, capi::kInd, 7).Dword(0x101).Word(0x3490);
}
inline constexpr char kDisconnectIndBlock[] =
    "\nDISCONNECT_IND             ID=001 #0x0007 LEN=0014     hh:mm:ss:cc\n"
    "  Controller/PLCI/NCCI            = 0x101\n"
    "  Reason                          = 0x3490\n";

// A value as an argument slot or the result register of this build holds it: whole on
// 64-bit Windows, its low 32 bits elsewhere.
constexpr capi::Argument Wide(uint64_t value) {
  return static_cast<capi::Argument>(value);
}

// A reference as the library sees it in an argument slot.
inline capi::Argument Address(const void* p) {
  return static_cast<capi::Argument>(reinterpret_cast<uintptr_t>(p));
}

struct RecordCase {
  const char* name;
  // Scripts the library, calls, and checks what the library was handed.
  capi::Result (*call)(const Installation& in);
  capi::Result result;
  std::string protocol;  // LF line ends, time stamps masked
};

// With the stored options: TraceAll 1, TraceData 1, CloseProt 1.
inline const RecordCase kRecordCases[] = {
    {"Register",
     [](const Installation& in) {
       in.script->ApplID = 42;
       uint32_t applId = 0;
       const capi::Result result = in.capi.CAPI_REGISTER(3072, 2, 7, 2048, &applId);
       const capi::Argument seen[5] = {3072, 2, 7, 2048, Address(&applId)};
       EXPECT_EQ(std::memcmp(in.script->Args[capi::Entry::CAPI_REGISTER], seen, sizeof seen), 0);
       EXPECT_EQ(applId, 42u);
       return result;
     },
     0,
     "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
     "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 42\n"},
    {"RegisterFailingStillReadsTheApplId",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_REGISTER] = 0x1004;
       in.script->FillApplID = 0;
       uint32_t applId = 9;
       return in.capi.CAPI_REGISTER(1024, 1, 1, 128, &applId);
     },
     0x1004,
     "\nCAPI_REGISTER: 0x1004\nMessageBufferSize 1024\nmaxLogicalConnection 1\n"
     "maxBDataBlocks 1\nmaxBDataLen 128\nApplID 9\n"},
    {"Release",
     [](const Installation& in) {
       const capi::Result result = in.capi.CAPI_RELEASE(3);
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_RELEASE][0], 3u);
       return result;
     },
     0, "\nCAPI_RELEASE: 0x0000\nApplID 3\n"},
    {"ResultWiderThan16Bits",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_RELEASE] = 0x12345;
       return in.capi.CAPI_RELEASE(1);
     },
     0x12345, "\nCAPI_RELEASE: 0x12345\nApplID 1\n"},
    {"PutMessageRecordThenBlock",
     [](const Installation& in) {
       capi::Message m = ConnectReq();
       const capi::Result result = in.capi.CAPI_PUT_MESSAGE(1, m.get());
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_PUT_MESSAGE][1], Address(m.get()));
       return result;
     },
     0, "\nCAPI_PUT_MESSAGE: 0x0000\nApplID 1\n" + ConnectReqBlock()},
    {"PutMessageFailedHasNoBlock",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_PUT_MESSAGE] = 0x1101;
       capi::Message m = ConnectReq();
       return in.capi.CAPI_PUT_MESSAGE(1, m.get());
     },
     0x1101, "\nCAPI_PUT_MESSAGE: 0x1101\nApplID 1\n"},
    {"GetMessageRecordThenBlock",
     [](const Installation& in) {
       in.queue(DisconnectInd().data());
       void* message = nullptr;
       const capi::Result result = in.capi.CAPI_GET_MESSAGE(1, &message);
       EXPECT_NE(message, nullptr);
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_GET_MESSAGE][1], Address(&message));
       return result;
     },
     0,
     "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n"
     "\nDISCONNECT_IND             ID=001 #0x0007 LEN=0014     hh:mm:ss:cc\n"
     "  Controller/PLCI/NCCI            = 0x101\n"
     "  Reason                          = 0x3490\n"},
    {"GetMessageFailedLeavesTheReferenceUnread",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_GET_MESSAGE] = 0x1101;
       void* message = reinterpret_cast<void*>(1);  // would fault if decoded
       return in.capi.CAPI_GET_MESSAGE(2, &message);
     },
     0x1101, "\nCAPI_GET_MESSAGE: 0x1101\nApplID 2\n"},
    {"GetMessageWithoutReference",
     [](const Installation& in) {
       in.queue(DisconnectInd().data());
       return in.capi.CAPI_GET_MESSAGE(1, nullptr);
     },
     0, "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n"},
    {"GetMessageYieldingNull",
     [](const Installation& in) {
       in.queue(DisconnectInd().data());
       in.script->HandOutNull = 1;
       void* message = reinterpret_cast<void*>(1);
       const capi::Result result = in.capi.CAPI_GET_MESSAGE(1, &message);
       EXPECT_EQ(message, nullptr);
       return result;
     },
     0, "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n"},
    {"WaitForSignal",
     [](const Installation& in) {
       const capi::Result result = in.capi.CAPI_WAIT_FOR_SIGNAL(4);
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_WAIT_FOR_SIGNAL][0], 4u);
       return result;
     },
     0, "\nCAPI_WAIT_FOR_SIGNAL: 0x0000\nApplID 4\n"},
    {"GetManufacturer",
     [](const Installation& in) {
       char buffer[64];
       const capi::Result result = in.capi.CAPI_GET_MANUFACTURER(buffer);
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_GET_MANUFACTURER][0], Address(buffer));
       return result;
     },
     0, "\nCAPI_GET_MANUFACTURER: 0x0000\n\"Simulated CAPI\"\n"},
    {"GetManufacturerFailingShowsTheBufferAsLeft",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_GET_MANUFACTURER] = 0x1009;
       in.script->ManufacturerLength = 0;
       char buffer[64] = "left by the caller";
       return in.capi.CAPI_GET_MANUFACTURER(buffer);
     },
     0x1009, "\nCAPI_GET_MANUFACTURER: 0x1009\n\"left by the caller\"\n"},
    {"GetManufacturerWithoutNulStopsAt64",
     [](const Installation& in) {
       in.script->ManufacturerLength = 100;
       std::memset(in.script->Manufacturer, 'M', 100);
       char buffer[100];
       return in.capi.CAPI_GET_MANUFACTURER(buffer);
     },
     0,
     "\nCAPI_GET_MANUFACTURER: 0x0000\n"
     "\"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\"\n"},
    {"GetManufacturerWithoutBuffer",
     [](const Installation& in) { return in.capi.CAPI_GET_MANUFACTURER(nullptr); }, 0,
     "\nCAPI_GET_MANUFACTURER: 0x0000\n\"\"\n"},
    {"GetVersion",
     [](const Installation& in) {
       const uint32_t version[4] = {2, 0, 3, 14};
       std::memcpy(in.script->Version, version, sizeof version);
       uint32_t v[4] = {};
       const capi::Result result = in.capi.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]);
       const capi::Argument seen[4] = {Address(&v[0]), Address(&v[1]), Address(&v[2]),
                                       Address(&v[3])};
       EXPECT_EQ(std::memcmp(in.script->Args[capi::Entry::CAPI_GET_VERSION], seen, sizeof seen), 0);
       return result;
     },
     0, "\nCAPI_GET_VERSION: 0x0000\nCAPI 2.0\nManufacturer 3.14\n"},
    {"GetVersionWithoutReferences",
     [](const Installation& in) {
       uint32_t minor = 0;
       return in.capi.CAPI_GET_VERSION(nullptr, &minor, nullptr, nullptr);
     },
     0, "\nCAPI_GET_VERSION: 0x0000\nCAPI 0.0\nManufacturer 0.0\n"},
    {"GetSerialNumber",
     [](const Installation& in) {
       char buffer[8];
       return in.capi.CAPI_GET_SERIAL_NUMBER(buffer);
     },
     0, "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"0004711\"\n"},
    {"GetSerialNumberWithoutNulStopsAt8",
     [](const Installation& in) {
       std::memcpy(in.script->SerialNumber, "12345678901234567890", 20);
       in.script->SerialNumberLength = 20;
       char buffer[20];
       return in.capi.CAPI_GET_SERIAL_NUMBER(buffer);
     },
     0, "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"12345678\"\n"},
    {"GetSerialNumberWithoutBuffer",
     [](const Installation& in) { return in.capi.CAPI_GET_SERIAL_NUMBER(nullptr); }, 0,
     "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"\"\n"},
    {"GetProfile",
     [](const Installation& in) {
       uint8_t profile[64];
       const capi::Result result = in.capi.CAPI_GET_PROFILE(profile, 1);
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_GET_PROFILE][0], Address(profile));
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_GET_PROFILE][1], 1u);
       return result;
     },
     0,
     "\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n"
     "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C "
     "1D 1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 "
     "3A 3B 3C 3D 3E 3F \n\n"},
    {"GetProfileFailingStillShowsTheBuffer",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_GET_PROFILE] = 0x2002;
       in.script->ProfileLength = 0;
       uint8_t profile[64];
       std::memset(profile, 0xAB, sizeof profile);
       profile[0] = 0xF0;
       return in.capi.CAPI_GET_PROFILE(profile, 7);
     },
     0x2002,
     "\nCAPI_GET_PROFILE: 0x2002\nController 7\nProfile:\n"
     "F0 AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB "
     "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB "
     "AB AB AB AB AB AB \n\n"},
    {"GetProfileWithoutBuffer",
     [](const Installation& in) { return in.capi.CAPI_GET_PROFILE(nullptr, 1); }, 0,
     "\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n\n"},
    {"InstalledTrue", [](const Installation& in) { return in.capi.CAPI_INSTALLED(); }, 0,
     "\nCAPI_INSTALLED: TRUE\n"},
    {"InstalledFalse",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_INSTALLED] = 0x1009;
       return in.capi.CAPI_INSTALLED();
     },
     0x1009, "\nCAPI_INSTALLED: FALSE\n"},
    {"ManufacturerWritesNothing",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_MANUFACTURER] = 0xBEEF;
       const capi::Result result = in.capi.CAPI_MANUFACTURER(1, 2, 3, 4, 0xFFFFFFFF);
       const capi::Argument seen[5] = {1, 2, 3, 4, 0xFFFFFFFF};
       EXPECT_EQ(std::memcmp(in.script->Args[capi::Entry::CAPI_MANUFACTURER], seen, sizeof seen),
                 0);
       return result;
     },
     0xBEEF, ""},
    // Values with bits above 32, which a 64-bit process's argument slots and result
    // register hold: passed on whole, recorded by their low 32 bits as the 32-bit
    // module records them, and the conditions decided by those bits.
    {"RegisterAtFullWidth",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_REGISTER] = Wide(0xABCD000000000000);
       uint32_t applId = 0;
       const capi::Result result =
           in.capi.CAPI_REGISTER(Wide(0x100000C00), Wide(0xFFFFFFFF00000002),
                                 Wide(0x8000000000000007), Wide(0x0000080000000800), &applId);
       const capi::Argument seen[5] = {Wide(0x100000C00), Wide(0xFFFFFFFF00000002),
                                       Wide(0x8000000000000007), Wide(0x0000080000000800),
                                       Address(&applId)};
       EXPECT_EQ(std::memcmp(in.script->Args[capi::Entry::CAPI_REGISTER], seen, sizeof seen), 0);
       return result;
     },
     Wide(0xABCD000000000000),
     "\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
     "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 1\n"},
    {"ReleaseAtFullWidth",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_RELEASE] = Wide(0xABCD000000001101);
       const capi::Result result = in.capi.CAPI_RELEASE(Wide(0x1234567800000003));
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_RELEASE][0], Wide(0x1234567800000003));
       return result;
     },
     Wide(0xABCD000000001101), "\nCAPI_RELEASE: 0x1101\nApplID 3\n"},
    {"PutMessageSucceedsByItsLow32Bits",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_PUT_MESSAGE] = Wide(0xFFFFFFFF00000000);
       capi::Message m = ConnectReq();
       const capi::Result result = in.capi.CAPI_PUT_MESSAGE(Wide(0x4200000001), m.get());
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_PUT_MESSAGE][0], Wide(0x4200000001));
       return result;
     },
     Wide(0xFFFFFFFF00000000), "\nCAPI_PUT_MESSAGE: 0x0000\nApplID 1\n" + ConnectReqBlock()},
    {"GetMessageAtFullWidth",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_GET_MESSAGE] = Wide(0x0000000100000000);
       in.queue(DisconnectInd().data());
       void* message = nullptr;
       const capi::Result result = in.capi.CAPI_GET_MESSAGE(Wide(0x7700000001), &message);
       EXPECT_NE(message, nullptr);
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_GET_MESSAGE][0], Wide(0x7700000001));
       return result;
     },
     Wide(0x0000000100000000),
     "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n"
     "\nDISCONNECT_IND             ID=001 #0x0007 LEN=0014     hh:mm:ss:cc\n"
     "  Controller/PLCI/NCCI            = 0x101\n"
     "  Reason                          = 0x3490\n"},
    {"WaitForSignalAtFullWidth",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_WAIT_FOR_SIGNAL] = Wide(0x5500000000001101);
       const capi::Result result = in.capi.CAPI_WAIT_FOR_SIGNAL(Wide(0x9900000004));
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_WAIT_FOR_SIGNAL][0], Wide(0x9900000004));
       return result;
     },
     Wide(0x5500000000001101), "\nCAPI_WAIT_FOR_SIGNAL: 0x1101\nApplID 4\n"},
    {"GetProfileAtFullWidth",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_GET_PROFILE] = Wide(0x8000000000000000);
       in.script->ProfileLength = 0;
       uint8_t profile[64] = {};
       const capi::Result result = in.capi.CAPI_GET_PROFILE(profile, Wide(0xFFFFFFFF00000002));
       EXPECT_EQ(in.script->Args[capi::Entry::CAPI_GET_PROFILE][1], Wide(0xFFFFFFFF00000002));
       return result;
     },
     Wide(0x8000000000000000),
     "\nCAPI_GET_PROFILE: 0x0000\nController 2\nProfile:\n"
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 \n\n"},
    {"ResultsOfTheTextCallsAtFullWidth",
     [](const Installation& in) {
       for (const capi::Entry e :
            {capi::Entry::CAPI_GET_MANUFACTURER, capi::Entry::CAPI_GET_VERSION,
             capi::Entry::CAPI_GET_SERIAL_NUMBER, capi::Entry::CAPI_INSTALLED}) {
         in.script->Result[e] = Wide(0x0123456700000000) + capi::Index(e);
       }
       char manufacturer[64], serial[8];
       uint32_t v[4];
       EXPECT_EQ(in.capi.CAPI_GET_MANUFACTURER(manufacturer), Wide(0x0123456700000005));
       EXPECT_EQ(in.capi.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]), Wide(0x0123456700000006));
       EXPECT_EQ(in.capi.CAPI_GET_SERIAL_NUMBER(serial), Wide(0x0123456700000007));
       return in.capi.CAPI_INSTALLED();
     },
     Wide(0x0123456700000009),
     "\nCAPI_GET_MANUFACTURER: 0x0005\n\"Simulated CAPI\"\n"
     "\nCAPI_GET_VERSION: 0x0006\nCAPI 2.0\nManufacturer 1.0\n"
     "\nCAPI_GET_SERIAL_NUMBER: 0x0007\n\"0004711\"\n"
     "\nCAPI_INSTALLED: FALSE\n"},
    {"ManufacturerAtFullWidth",
     [](const Installation& in) {
       in.script->Result[capi::Entry::CAPI_MANUFACTURER] = Wide(0xFEDCBA9876543210);
       const capi::Argument given[5] = {Wide(0x1111111100000001), Wide(0x2222222200000002),
                                        Wide(0x3333333300000003), Wide(0x4444444400000004),
                                        Wide(0x5555555500000005)};
       const capi::Result result =
           in.capi.CAPI_MANUFACTURER(given[0], given[1], given[2], given[3], given[4]);
       EXPECT_EQ(std::memcmp(in.script->Args[capi::Entry::CAPI_MANUFACTURER], given, sizeof given),
                 0);
       return result;
     },
     Wide(0xFEDCBA9876543210), ""},
};

// The records of the polling calls under each TraceAll value.
struct ConditionCase {
  const char* name;
  uint8_t traceAll;
  capi::Entry entry;  // CAPI_PUT_MESSAGE, CAPI_GET_MESSAGE or CAPI_WAIT_FOR_SIGNAL
  capi::Result result;
  bool record;  // the call record is written
  bool block;   // the message block is written
};

inline const ConditionCase kConditionCases[] = {
    {"PutQueueFullQuiet", 0, capi::Entry::CAPI_PUT_MESSAGE, 0x1103, false, false},
    {"PutQueueFullTraceAll", 1, capi::Entry::CAPI_PUT_MESSAGE, 0x1103, true, false},
    {"PutSuccessBlockOnly", 0, capi::Entry::CAPI_PUT_MESSAGE, 0, false, true},
    {"PutSuccessTraceAll", 1, capi::Entry::CAPI_PUT_MESSAGE, 0, true, true},
    {"PutFailureQuiet", 0, capi::Entry::CAPI_PUT_MESSAGE, 0x1101, true, false},
    {"GetQueueEmptyQuiet", 0, capi::Entry::CAPI_GET_MESSAGE, 0x1104, false, false},
    {"GetQueueEmptyTraceAll", 1, capi::Entry::CAPI_GET_MESSAGE, 0x1104, true, false},
    {"GetSuccessBlockOnly", 0, capi::Entry::CAPI_GET_MESSAGE, 0, false, true},
    {"GetFailureQuiet", 0, capi::Entry::CAPI_GET_MESSAGE, 0x1101, true, false},
    {"GetQueueFullResultQuiet", 0, capi::Entry::CAPI_GET_MESSAGE, 0x1103, true, false},
    {"WaitSuccessQuiet", 0, capi::Entry::CAPI_WAIT_FOR_SIGNAL, 0, false, false},
    {"WaitSuccessTraceAll", 1, capi::Entry::CAPI_WAIT_FOR_SIGNAL, 0, true, false},
    {"WaitFailureQuiet", 0, capi::Entry::CAPI_WAIT_FOR_SIGNAL, 0x1104, true, false},
};

// Makes the call of a condition case; returns its result and gives the protocol
// text that it must leave.
inline capi::Result RunCondition(const Installation& in, const ConditionCase& c,
                                 std::string& expected) {
  in.script->Result[c.entry] = c.result;
  char record[64];
  capi::Result result = 0;
  const char* block = "";
  if (c.entry == capi::Entry::CAPI_PUT_MESSAGE) {
    capi::Message m = ConnectReq();
    result = in.capi.CAPI_PUT_MESSAGE(1, m.get());
    std::snprintf(record, sizeof record, "\nCAPI_PUT_MESSAGE: 0x%04X\nApplID 1\n",
                  capi::CodeOf(c.result));
    block = ConnectReqBlock().c_str();
  } else if (c.entry == capi::Entry::CAPI_GET_MESSAGE) {
    in.queue(DisconnectInd().data());
    void* message = reinterpret_cast<void*>(1);  // read only after a success
    result = in.capi.CAPI_GET_MESSAGE(1, &message);
    std::snprintf(record, sizeof record, "\nCAPI_GET_MESSAGE: 0x%04X\nApplID 1\n",
                  capi::CodeOf(c.result));
    block = kDisconnectIndBlock;
  } else {
    result = in.capi.CAPI_WAIT_FOR_SIGNAL(1);
    std::snprintf(record, sizeof record, "\nCAPI_WAIT_FOR_SIGNAL: 0x%04X\nApplID 1\n",
                  capi::CodeOf(c.result));
  }
  expected = std::string(c.record ? record : "") + (c.block ? block : "");
  return result;
}

// An entry point whose name the underlying library lacks.
struct MissingCase {
  const char* name;  // the entry point
  capi::Result (*call)(const capi::TargetEntryPoints& dll);
  capi::Result result;
  const char* protocol;
};

inline const MissingCase kMissingCases[] = {
    {"CAPI_REGISTER",
     [](const capi::TargetEntryPoints& dll) {
       uint32_t applId = 5;
       return dll.CAPI_REGISTER(3072, 2, 7, 2048, &applId);
     },
     0x1009,
     "\nCAPI_REGISTER: 0x1009\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
     "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 5\n"},
    {"CAPI_RELEASE", [](const capi::TargetEntryPoints& dll) { return dll.CAPI_RELEASE(1); }, 0x1109,
     "\nCAPI_RELEASE: 0x1109\nApplID 1\n"},
    {"CAPI_PUT_MESSAGE",
     [](const capi::TargetEntryPoints& dll) {
       capi::Message m = ConnectReq();
       return dll.CAPI_PUT_MESSAGE(1, m.get());
     },
     0x1109, "\nCAPI_PUT_MESSAGE: 0x1109\nApplID 1\n"},
    {"CAPI_GET_MESSAGE",
     [](const capi::TargetEntryPoints& dll) {
       void* message = reinterpret_cast<void*>(1);
       return dll.CAPI_GET_MESSAGE(1, &message);
     },
     0x1109, "\nCAPI_GET_MESSAGE: 0x1109\nApplID 1\n"},
    {"CAPI_WAIT_FOR_SIGNAL",
     [](const capi::TargetEntryPoints& dll) { return dll.CAPI_WAIT_FOR_SIGNAL(1); }, 0x1109,
     "\nCAPI_WAIT_FOR_SIGNAL: 0x1109\nApplID 1\n"},
    {"CAPI_GET_MANUFACTURER",
     [](const capi::TargetEntryPoints& dll) {
       char buffer[64] = "untouched";
       return dll.CAPI_GET_MANUFACTURER(buffer);
     },
     0x1009, "\nCAPI_GET_MANUFACTURER: 0x1009\n\"untouched\"\n"},
    {"CAPI_GET_VERSION",
     [](const capi::TargetEntryPoints& dll) {
       uint32_t v[4] = {1, 2, 3, 4};
       return dll.CAPI_GET_VERSION(&v[0], &v[1], &v[2], &v[3]);
     },
     0x1009, "\nCAPI_GET_VERSION: 0x1009\nCAPI 1.2\nManufacturer 3.4\n"},
    {"CAPI_GET_SERIAL_NUMBER",
     [](const capi::TargetEntryPoints& dll) {
       char buffer[8] = "";
       return dll.CAPI_GET_SERIAL_NUMBER(buffer);
     },
     0x1009, "\nCAPI_GET_SERIAL_NUMBER: 0x1009\n\"\"\n"},
    {"CAPI_GET_PROFILE",
     [](const capi::TargetEntryPoints& dll) {
       uint8_t profile[64] = {0x5A};
       return dll.CAPI_GET_PROFILE(profile, 2);
     },
     0x1009,
     "\nCAPI_GET_PROFILE: 0x1009\nController 2\nProfile:\n"
     "5A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 \n\n"},
    {"CAPI_INSTALLED", [](const capi::TargetEntryPoints& dll) { return dll.CAPI_INSTALLED(); },
     0x1009, "\nCAPI_INSTALLED: FALSE\n"},
    {"CAPI_MANUFACTURER",
     [](const capi::TargetEntryPoints& dll) { return dll.CAPI_MANUFACTURER(1, 2, 3, 4, 5); },
     0x1009, ""},
};

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Several threads calling at once: each thread t (ApplID t + 1) makes `rounds`
// rounds of CAPI_RELEASE, CAPI_PUT_MESSAGE, CAPI_INSTALLED and CAPI_GET_PROFILE,
// the profile buffer holding bytes of its own that the library leaves as they are.
// `threadIds`, if given, gets each thread's id at its place.
inline void CallFromThreads(const Installation& in, int threads, int rounds,
                            std::vector<uint32_t>* threadIds = nullptr) {
  in.script->ProfileLength = 0;
  if (threadIds != nullptr) threadIds->assign(static_cast<std::size_t>(threads), 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&in, t, rounds, threadIds] {
      if (threadIds != nullptr) (*threadIds)[static_cast<std::size_t>(t)] = CallerThreadId();
      const auto id = static_cast<uint16_t>(t + 1);
      capi::Message message(id, capi::kDisconnect, capi::kResp, id);
      message.Dword(id);
      uint8_t profile[64];
      for (int i = 0; i < 64; ++i) profile[i] = static_cast<uint8_t>(t * 64 + i);
      for (int r = 0; r < rounds; ++r) {
        in.capi.CAPI_RELEASE(id);
        in.capi.CAPI_PUT_MESSAGE(id, message.get());
        in.capi.CAPI_INSTALLED();
        in.capi.CAPI_GET_PROFILE(profile, id);
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
}

// Every record of CallFromThreads once and whole, a message block right after its
// call record, the two records of CAPI_INSTALLED together.
inline void ExpectWholeRecords(const std::string& protocol, int threads, int rounds) {
  std::map<std::string, int> wanted;  // record text as stored -> count still expected
  for (int t = 0; t < threads; ++t) {
    const unsigned id = static_cast<unsigned>(t) + 1;
    char text[512];
    std::snprintf(text, sizeof text, "\nCAPI_RELEASE: 0x0000\nApplID %u\n", id);
    wanted[Stored(text)] = rounds;
    std::snprintf(text, sizeof text,
                  "\nCAPI_PUT_MESSAGE: 0x0000\nApplID %u\n"
                  "\nDISCONNECT_RESP            ID=%03u #0x%04x LEN=0012     hh:mm:ss:cc\n"
                  "  Controller/PLCI/NCCI            = 0x%x\n",
                  id, id, id, id);
    wanted[Stored(text)] = rounds;
    std::string profile;
    for (int i = 0; i < 64; ++i) {
      char digits[4];
      std::snprintf(digits, sizeof digits, "%02X ", (t * 64 + i) & 0xFF);
      profile += digits;
    }
    wanted[Stored("\nCAPI_GET_PROFILE: 0x0000\nController " + std::to_string(id) + "\nProfile:\n" +
                  profile + "\n\n")] = rounds;
  }
  wanted[Stored("\nCAPI_INSTALLED: TRUE\n")] = threads * rounds;

  const std::string text = MaskTimes(protocol);
  std::size_t at = 0;
  while (at < text.size()) {
    auto match = wanted.end();
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      if (text.compare(at, it->first.size(), it->first) == 0) match = it;
    }
    ASSERT_NE(match, wanted.end())
        << "no whole record at byte " << at << ": " << text.substr(at, 80);
    match->second -= 1;
    at += match->first.size();
  }
  for (const auto& [record, left] : wanted) EXPECT_EQ(left, 0) << record;
}

}  // namespace entry
