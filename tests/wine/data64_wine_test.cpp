// The 64-bit module in a 64-bit process: DATA_B3 messages that address their data
// block by Data64, blocks and references above 4 GiB, every one read where the
// application put it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/entry/entry_harness.h"
#include "tests/wine/wine_paths.h"

namespace {

using namespace entry;

// 128 KiB of the process's own above or below 4 GiB: the first 64 KiB readable, the
// rest reserved only, so that a read beyond them faults.
class Pages {
 public:
  enum Where { kHigh, kLow };
  static constexpr std::size_t kReadable = 0x10000;

  explicit Pages(Where where) {
    if (where == kHigh) {
      at_ = VirtualAlloc(nullptr, 2 * kReadable, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS);
    } else {
      for (uintptr_t hint = 0x20000000; at_ == nullptr && hint < 0xF0000000; hint += 0x100000) {
        at_ =
            VirtualAlloc(reinterpret_cast<void*>(hint), 2 * kReadable, MEM_RESERVE, PAGE_NOACCESS);
      }
    }
    if (at_ != nullptr && VirtualAlloc(at_, kReadable, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      VirtualFree(at_, 0, MEM_RELEASE);
      at_ = nullptr;
    }
  }
  ~Pages() {
    if (at_ != nullptr) VirtualFree(at_, 0, MEM_RELEASE);
  }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  uint8_t* Bytes() const { return static_cast<uint8_t*>(at_); }
  uint64_t Address() const { return reinterpret_cast<uintptr_t>(at_); }
  // The first byte that cannot be read.
  uint64_t End() const { return Address() + kReadable; }

 private:
  void* at_ = nullptr;
};

constexpr uint64_t k4GiB = 0x100000000;

std::string Hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Line(const std::string& name, const std::string& value) {
  return "  " + name + std::string(31 - name.size(), ' ') + " = " + value + "\n";
}

std::string Missing(int at) {
  return "[missing: message ends at byte " + std::to_string(at) + "]";
}

// A DATA_B3_REQ of 30 bytes, Data and Data64 as given, DataLength `length`,
// DataHandle 7, placed where `into` begins.
uint8_t* DataB3Req(uint8_t* into, uint32_t data, uint64_t data64, uint16_t length) {
  const capi::Message m = capi::Message(1, capi::kDataB3, capi::kReq, 5)
                              .Dword(0x10101)
                              .Dword(data)
                              .Word(length)
                              .Word(7)
                              .Word(0)
                              .Qword(data64);
  std::memcpy(into, m.data(), m.size());
  return into;
}

std::string Record(uint16_t length, const std::string& lines) {
  char header[128];
  std::snprintf(header, sizeof header,
                "\nDATA_B3_REQ                ID=001 #0x0005 LEN=%04u     hh:mm:ss:cc\n", length);
  return "\nCAPI_PUT_MESSAGE: 0x0000\nApplID 1\n" + std::string(header) + lines;
}

// Data points below 4 GiB at "low block", Data64 above it at "Hello 1" CR LF: a dump
// shows which one was read.
class Data64Test : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    ASSERT_NE(low_.Bytes(), nullptr);
    ASSERT_NE(high_.Bytes(), nullptr);
    ASSERT_LT(low_.Address(), k4GiB);
    ASSERT_GE(high_.Address(), k4GiB);
    std::memcpy(low_.Bytes(), "low block", 9);
    std::memcpy(high_.Bytes(), "Hello 1\r\n", 9);
  }

  Pages low_{Pages::kLow};
  Pages high_{Pages::kHigh};
};

struct LengthCase {
  uint16_t length;
  uint8_t traceData;
};

class Data64LengthTest : public Data64Test, public testing::WithParamInterface<LengthCase> {};

// Data64 is shown when the Length reaches past offset 22, cut short below 30; with
// TraceData 2 it shows the block when the message holds all of it, else Data does.
TEST_P(Data64LengthTest, ShowsData64AsFarAsTheMessageHoldsIt) {
  const auto [length, traceData] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load({.TraceData = traceData}));
  uint8_t message[32];
  DataB3Req(message, static_cast<uint32_t>(low_.Address()), high_.Address(), 9);
  message[0] = static_cast<uint8_t>(length);
  EXPECT_EQ(installed_.capi.CAPI_PUT_MESSAGE(1, message), 0u);

  const bool whole = length >= 30;
  const bool dump = traceData == 2;
  std::string lines = Line("Controller/PLCI/NCCI", "0x10101") +
                      Line("Data", dump && !whole ? "low block" : Hex(low_.Address())) +
                      Line("DataLength", "0x9") + Line("DataHandle", "0x7") +
                      Line("Flags", length >= 22 ? "0x0" : Missing(length));
  if (length > 22) {
    lines += Line("Data64", !whole ? Missing(length)
                            : dump ? "Hello 1<0d 0a>"
                                   : Hex(high_.Address()));
  }
  EXPECT_EQ(MaskTimes(Protocol()), Stored(Record(length, lines)));
}

INSTANTIATE_TEST_SUITE_P(Dll, Data64LengthTest,
                         testing::Values(LengthCase{20, 1}, LengthCase{21, 1}, LengthCase{22, 1},
                                         LengthCase{23, 1}, LengthCase{26, 1}, LengthCase{29, 1},
                                         LengthCase{30, 1}, LengthCase{31, 1}, LengthCase{21, 2},
                                         LengthCase{22, 2}, LengthCase{23, 2}, LengthCase{29, 2},
                                         LengthCase{30, 2}, LengthCase{31, 2}),
                         [](const testing::TestParamInfo<LengthCase>& test) {
                           return "Length" + std::to_string(test.param.length) + "TraceData" +
                                  std::to_string(test.param.traceData);
                         });

// Blocks above 4 GiB that can be read, and addresses there that cannot.
TEST_F(Data64Test, DumpsBlocksAbove4GiBAndNamesThoseThatCannotBeRead) {
  ASSERT_NO_FATAL_FAILURE(Load({.TraceData = 2}));
  void* guard = VirtualAlloc(nullptr, 0x1000, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN,
                             PAGE_READWRITE | PAGE_GUARD);
  ASSERT_NE(guard, nullptr);
  const uint64_t guardAt = reinterpret_cast<uintptr_t>(guard);
  for (std::size_t i = 0; i < 4096; ++i) high_.Bytes()[i] = static_cast<uint8_t>('A' + i % 26);
  // The last bytes that can be read, then one more.
  std::memcpy(high_.Bytes() + Pages::kReadable - 5, "tail5", 5);
  struct Case {
    uint64_t address;
    uint16_t length;
    std::string shown;
  };
  const std::string letters = [] {
    std::string text;
    for (int i = 0; i < 4096; ++i) text += static_cast<char>('A' + i % 26);
    return text;
  }();
  auto unreadable = [](uint16_t n, uint64_t at) {
    return "[unreadable: " + std::to_string(n) + " bytes at " + Hex(at) + "]";
  };
  const Case cases[] = {
      {high_.Address(), 4096, letters},
      {high_.End() - 5, 5, "tail5"},
      {high_.End() - 5, 6, unreadable(6, high_.End() - 5)},
      {high_.End(), 9, unreadable(9, high_.End())},
      {guardAt, 9, unreadable(9, guardAt)},
      {0x8000000000000000, 9, unreadable(9, 0x8000000000000000)},
      {0xfffffffffffffff0, 0x100, unreadable(0x100, 0xfffffffffffffff0)},
      {high_.End(), 0, ""},
  };
  std::string expected;
  for (const Case& c : cases) {
    uint8_t message[30];
    EXPECT_EQ(installed_.capi.CAPI_PUT_MESSAGE(1, DataB3Req(message, 0, c.address, c.length)), 0u);
    expected += Record(30, Line("Controller/PLCI/NCCI", "0x10101") + Line("Data", "0x0") +
                               Line("DataLength", Hex(c.length)) + Line("DataHandle", "0x7") +
                               Line("Flags", "0x0") + Line("Data64", c.shown));
  }
  EXPECT_EQ(MaskTimes(Protocol()), Stored(expected));
  MEMORY_BASIC_INFORMATION region;
  ASSERT_EQ(VirtualQuery(guard, &region, sizeof region), sizeof region);
  EXPECT_NE(region.Protect & PAGE_GUARD, 0u) << "the guard page was touched";
  VirtualFree(guard, 0, MEM_RELEASE);
}

// Every reference an application hands over lies above 4 GiB: the library gets each
// whole, and the module reads each where it is.
TEST_F(Data64Test, ReferencesAbove4GiBReachTheLibraryWhole) {
  ASSERT_NO_FATAL_FAILURE(Load());
  uint8_t* at = high_.Bytes() + 0x1000;
  auto* applId = reinterpret_cast<uint32_t*>(at);
  auto* version = reinterpret_cast<uint32_t*>(at + 0x10);
  auto* manufacturer = reinterpret_cast<char*>(at + 0x100);
  auto* serial = reinterpret_cast<char*>(at + 0x200);
  uint8_t* profile = at + 0x300;
  auto* messageOut = reinterpret_cast<void**>(at + 0x400);
  uint8_t* sent = at + 0x800;
  const capi::Message connect = ConnectReq();
  std::memcpy(sent, connect.data(), connect.size());
  installed_.queue(DisconnectInd().data());

  const auto seen = [this](capi::Entry entry, std::size_t slot) {
    return installed_.script->Args[entry][slot];
  };
  EXPECT_EQ(installed_.capi.CAPI_REGISTER(3072, 2, 7, 2048, applId), 0u);
  EXPECT_EQ(seen(capi::Entry::CAPI_REGISTER, 4), Address(applId));
  EXPECT_EQ(installed_.capi.CAPI_PUT_MESSAGE(1, sent), 0u);
  EXPECT_EQ(seen(capi::Entry::CAPI_PUT_MESSAGE, 1), Address(sent));
  EXPECT_EQ(installed_.capi.CAPI_GET_MESSAGE(1, messageOut), 0u);
  EXPECT_EQ(seen(capi::Entry::CAPI_GET_MESSAGE, 1), Address(messageOut));
  EXPECT_EQ(installed_.capi.CAPI_GET_MANUFACTURER(manufacturer), 0u);
  EXPECT_EQ(seen(capi::Entry::CAPI_GET_MANUFACTURER, 0), Address(manufacturer));
  EXPECT_EQ(installed_.capi.CAPI_GET_VERSION(&version[0], &version[1], &version[2], &version[3]),
            0u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen(capi::Entry::CAPI_GET_VERSION, i), Address(&version[i]));
  }
  EXPECT_EQ(installed_.capi.CAPI_GET_SERIAL_NUMBER(serial), 0u);
  EXPECT_EQ(seen(capi::Entry::CAPI_GET_SERIAL_NUMBER, 0), Address(serial));
  EXPECT_EQ(installed_.capi.CAPI_GET_PROFILE(profile, 1), 0u);
  EXPECT_EQ(seen(capi::Entry::CAPI_GET_PROFILE, 0), Address(profile));

  std::string profileLine;
  for (int i = 0; i < 64; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X ", i);
    profileLine += digits;
  }
  EXPECT_EQ(MaskTimes(Protocol()),
            Stored("\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
                   "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID 1\n"
                   "\nCAPI_PUT_MESSAGE: 0x0000\nApplID 1\n" +
                   ConnectReqBlock() + "\nCAPI_GET_MESSAGE: 0x0000\nApplID 1\n" +
                   kDisconnectIndBlock + "\nCAPI_GET_MANUFACTURER: 0x0000\n\"Simulated CAPI\"\n" +
                   "\nCAPI_GET_VERSION: 0x0000\nCAPI 2.0\nManufacturer 1.0\n" +
                   "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"0004711\"\n" +
                   "\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n" + profileLine + "\n\n"));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: wine_data64_tests MODULE LIBRARY\n");
    return 2;
  }
  wine::tracerFile = wine::WindowsPath(argv[1]);
  wine::simFile = wine::WindowsPath(argv[2]);
  return RUN_ALL_TESTS();
}
