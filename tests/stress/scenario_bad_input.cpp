// Bad input through the loaded tracer: every catalogued message (and some that are
// not) at every Length from 0 to past its layout, ending right before memory that
// cannot be read; structs claiming up to 65535 bytes; DATA_B3 data addresses that
// are null, unmapped, inaccessible, a guard page or partly readable; null
// references to and from the library. The tracer must read nothing it may not,
// and write what the message holds.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "capi/module.h"
#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"
#include "testing/stress_library/stress_double.h"
#include "tests/stress/block_renderer.h"
#include "tests/stress/fault_common.h"
#include "tests/stress/fault_files.h"
#include "tests/stress/low_pages.h"
#include "tests/stress/messages.h"
#include "tests/stress/protocol_reader.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// DumpBytes as its definition reads, for texts too long to render otherwise.
std::string ReferenceDump(const uint8_t* bytes, std::size_t count) {
  std::string text;
  bool open = false;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    const bool plain =
        (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == ' ';
    if (plain) {
      if (open) text += '>';
      text += static_cast<char>(b);
      open = false;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%c%02x", open ? ' ' : '<', b);
      text += hex;
      open = true;
    }
  }
  if (open) text += '>';
  return text;
}

// A parameter line as the file stores it: indentation, name field, " = ", value.
std::string Line(const char* name, const std::string& value, int depth = 1) {
  std::string text = "\r\n" + std::string(static_cast<std::size_t>(depth) + 1, ' ') + name;
  const std::size_t width = static_cast<std::size_t>(32 - depth);
  if (std::strlen(name) < width) text += std::string(width - std::strlen(name), ' ');
  return text + " = " + value;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// The block of a message as stored, header with time stamp 00:00:00:00, `lines`
// made with Line.
std::string Block(const char* name, uint32_t applId, uint32_t number, uint32_t length,
                  const std::string& lines) {
  char header[96];
  std::snprintf(header, sizeof header, "\r\n%-26s ID=%03u #0x%04x LEN=%04u     00:00:00:00", name,
                applId, number, length);
  return header + lines + "\r\n";
}

// Every catalogued message and two pairs the catalogue does not carry.
std::vector<std::pair<uint8_t, uint8_t>> Pairs() {
  std::vector<std::pair<uint8_t, uint8_t>> pairs;
  for (int command = 0; command < 256; ++command) {
    for (int sub = 0x80; sub <= 0x83; ++sub) {
      if (decoder::FindMessage(static_cast<uint8_t>(command), static_cast<uint8_t>(sub))) {
        pairs.emplace_back(static_cast<uint8_t>(command), static_cast<uint8_t>(sub));
      }
    }
  }
  pairs.emplace_back(0x14, 0x81);
  pairs.emplace_back(0x02, 0x84);
  return pairs;
}

// The parameters of a layout list, every struct filled, long and short forms
// taking turns; Data (and Data64) points to `data`, DataLength is its size.
void FillParameters(MessageBuilder& m, std::span<const decoder::Param> list, uint32_t data,
                    uint16_t dataLength, int& turn) {
  static const uint8_t kContent[] = {'A', 0x01, 'b', '2', 0xFF, ' ', 0x80};
  for (const decoder::Param parameter : list) {
    const decoder::ParameterEntry& entry = decoder::ParameterOf(parameter);
    turn += 1;
    switch (entry.Kind) {
      case decoder::ParamKind::WordValue:
        m.Word(parameter == decoder::Param::DataLength ? dataLength
                                                       : static_cast<uint16_t>(0x1230 + turn));
        break;
      case decoder::ParamKind::DwordValue:
        m.Dword(0x01020300u + turn);
        break;
      case decoder::ParamKind::DataPointer:
        m.Dword(data);
        break;
      case decoder::ParamKind::Data64Pointer:
        m.Dword(data).Dword(0);
        break;
      case decoder::ParamKind::OpaqueStruct:
        m.Struct(kContent, 1 + turn % sizeof kContent, turn % 3 == 0);
        break;
      case decoder::ParamKind::NestedStruct: {
        const std::size_t nested = m.OpenNested(turn % 2 == 0);
        FillParameters(m, entry.Members, data, dataLength, turn);
        m.CloseNested(nested);
        break;
      }
    }
  }
}

// Variants differ in which structs take the long form and how long they are.
std::vector<uint8_t> RichMessage(uint8_t command, uint8_t subcommand, uint32_t data,
                                 uint16_t dataLength, int variant) {
  MessageBuilder m;
  m.Start(1, command, subcommand, 1);
  if (const decoder::MessageEntry* entry = decoder::FindMessage(command, subcommand)) {
    int turn = variant;
    FillParameters(m, decoder::LayoutOf(*entry, capi::kThisModule.MessageAbi), data, dataLength,
                   turn);
  } else {
    m.Dword(0x00010101).Struct("odd pair").Word(0x4242);
  }
  return m.Finish();
}

// A block cut at `length` is the whole block's lines up to the cut, then one line
// that says where the message ends; at or past the layout's end it is the whole
// block. Data falls back to its address when DataLength is cut off, and in a 64-bit
// process shows its block as long as Data64 is not wholly there; a DATA_B3 message
// that ends where Data64 begins is whole without it. A pair that the catalogue does
// not carry shows every byte that Length covers.
bool CutConsistently(const std::vector<uint8_t>& message, const std::vector<std::string>& whole,
                     const std::vector<std::string>& cut, uint32_t length, std::string& why) {
  const auto fullLength = static_cast<uint32_t>(message.size());
  // Line 0 is empty, line 1 the header.
  const std::size_t lines = cut.size();
  if (lines < 3 || cut[1].find(" LEN=") == std::string::npos) return (why = "no block"), false;
  char field[16];
  std::snprintf(field, sizeof field, " LEN=%04u ", length);
  if (cut[1].find(field) == std::string::npos)
    return (why = "header without" + std::string(field)), false;
  if (cut[1].rfind("UNKNOWN_", 0) == 0) {
    // All bytes after the header that the Length covers, in one line.
    std::vector<uint8_t> bytes(message);
    bytes.resize(length < 8 ? 8 : length, 0xEE);
    const std::string line = Line("Bytes", ReferenceDump(bytes.data() + 8, bytes.size() - 8));
    return (lines == 3 && "\r\n" + cut[2] == line) || ((why = "differs: " + cut[2]), false);
  }
  if (length >= fullLength) {
    for (std::size_t i = 2; i < lines; ++i) {
      if (i >= whole.size() || cut[i] != whole[i]) return (why = "differs: " + cut[i]), false;
    }
    return lines == whole.size() || ((why = "line count"), false);
  }
  const bool withoutData64 = capi::kThisModule.MessageAbi == capi::Abi::k64 &&
                             length < capi::kData64At + capi::kData64Size;
  // Ending where Data64 would begin, the message is a whole one without it.
  const bool beforeData64 =
      withoutData64 && length == capi::kData64At && whole.back().rfind("  Data64 ", 0) == 0;
  const std::string& last = cut[lines - 1];
  const std::string missing = "[missing: message ends at byte " + std::to_string(length) + "]";
  const bool ends = last.size() >= missing.size() &&
                    last.compare(last.size() - missing.size(), missing.size(), missing) == 0;
  if (beforeData64 && lines + 1 != whole.size()) return (why = "line count"), false;
  if (!ends && !beforeData64 && last.find(" [cut: ") == std::string::npos) {
    return (why = "no end of message shown: " + last), false;
  }
  for (std::size_t i = 2; i + (beforeData64 ? 0 : 1) < lines; ++i) {
    const bool dataLine = cut[i].rfind("  Data ", 0) == 0 && (i + 2 == lines || withoutData64);
    if (i >= whole.size() || (cut[i] != whole[i] && !dataLine)) {
      return (why = "line before the end differs: " + cut[i]), false;
    }
  }
  return true;
}

bool EveryLength(uint8_t traceData, int variants) {
  const Stopwatch watch;
  const std::string name = "bad input every length TraceData=" + std::to_string(traceData);
  const std::string path = FreshProtocol("lengths");
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{1, traceData, 0}, TargetLibrary::kFull, capi)) {
    return Report(ScenarioResult{name, "", "", 0, "the tracer did not load"});
  }
  LowPages data(1);
  const uint32_t dataAddress = LowPages::Address(data.End() - 40);
  for (int i = 0; i < 40; ++i) data.End()[i - 40] = static_cast<uint8_t>(i * 7);
  LowPages pages(17);  // a message of up to 65535 bytes and its guard
  struct Sent {
    std::vector<uint8_t> Whole;
    uint32_t Length;
  };
  std::vector<Sent> sent;
  uint64_t wrong = 0;
  for (const auto& [command, subcommand] : Pairs())
    for (int variant = 0; variant < variants; ++variant) {
      const std::vector<uint8_t> whole = RichMessage(command, subcommand, dataAddress, 40, variant);
      for (uint32_t length = 0; length <= whole.size() + 8; ++length) {
        // The bytes the Length field covers (at least the header), right before the
        // page that cannot be read.
        const std::size_t size = length < 8 ? 8 : length;
        uint8_t* message = pages.End() - size;
        for (std::size_t i = 0; i < size; ++i) message[i] = i < whole.size() ? whole[i] : 0xEE;
        message[0] = static_cast<uint8_t>(length);
        message[1] = static_cast<uint8_t>(length >> 8);
        wrong += capi.CAPI_PUT_MESSAGE(1, message) != 0 ? 1 : 0;
        sent.push_back(Sent{whole, length});
      }
    }
  UnloadTracer();

  ProtocolReader reader(path);
  BlockRenderer renderer(traceData);
  const std::vector<uint8_t> dataBytes(data.End() - 40, data.End());
  std::string problem = wrong != 0 ? std::to_string(wrong) + " calls changed their result" : "";
  uint64_t blocks = 0;
  for (const Sent& s : sent) {
    const std::string_view record = reader.Next();
    if (record != "\r\nCAPI_PUT_MESSAGE: 0x0000\r\nApplID 1\r\n" && problem.empty()) {
      problem = "call record missing";
    }
    if (traceData == 0 && s.Whole[4] == 0x86) continue;
    const std::vector<std::string> whole = Lines(renderer.Render(s.Whole, dataBytes));
    const std::vector<std::string> cut = Lines(reader.Next());
    std::string why;
    if (!CutConsistently(s.Whole, whole, cut, s.Length, why) && problem.empty()) {
      problem = "Length " + std::to_string(s.Length) + " of " + (cut.size() > 1 ? cut[1] : "") +
                ": " + why;
    }
    blocks += 1;
  }
  if (!reader.AtEnd() && problem.empty()) problem = "more records than calls";
  RemoveFile(path);
  return Report(ScenarioResult{
      name,
      std::to_string(sent.size()) + " messages (" + std::to_string(Pairs().size()) + " pairs x " +
          std::to_string(variants) + ", each Length from 0 to 8 past its layout) ending at " +
          "unreadable memory",
      std::to_string(blocks) + " blocks: the whole block's lines up to the end, which is shown", 0,
      problem, watch.Seconds()});
}

// Sends each message with CAPI_PUT_MESSAGE and compares the blocks with `expected`
// (one per message, time stamps aside). The messages are copied right before
// memory that cannot be read.
struct Sending {
  std::vector<uint8_t> Message;
  std::string Expected;
};

// Where two blocks part, time stamps aside.
std::string FirstDifference(std::string_view found, std::string_view expected) {
  const std::size_t header = expected.find("\r\n", 2);
  std::size_t at = header;
  const std::size_t shift = found.find("\r\n", 2) - header;
  while (at < expected.size() && at + shift < found.size() && found[at + shift] == expected[at])
    ++at;
  auto excerpt = [](std::string_view text, std::size_t from) {
    std::string out(text.substr(from < 40 ? 0 : from - 40, 80));
    for (char& c : out) c = c == '\r' || c == '\n' ? '|' : c;
    return out;
  };
  return "at byte " + std::to_string(at) + " \"" + excerpt(found, at + shift) + "\" instead of \"" +
         excerpt(expected, at) + "\"";
}

std::string SendAndCompare(const capi::TargetEntryPoints& capi, const std::string& path,
                           std::vector<Sending>& sends, uint64_t& bytes) {
  LowPages pages(17);
  std::string problem;
  for (Sending& send : sends) {
    uint8_t* message = pages.End() - send.Message.size();
    std::memcpy(message, send.Message.data(), send.Message.size());
    if (capi.CAPI_PUT_MESSAGE(1, message) != 0) problem = "a call changed its result";
  }
  UnloadTracer();
  ProtocolReader reader(path);
  for (const Sending& send : sends) {
    const std::string_view record = reader.Next();
    if (record != "\r\nCAPI_PUT_MESSAGE: 0x0000\r\nApplID 1\r\n" && problem.empty()) {
      problem = "call record missing";
    }
    const std::string_view block = reader.Next();
    if (!SameButTime(block, send.Expected, TimeStampAt(send.Expected, 0)) && problem.empty()) {
      problem = "block differs: " + FirstDifference(block, send.Expected);
    }
  }
  if (!reader.AtEnd() && problem.empty()) problem = "more records than calls";
  bytes = reader.Size();
  return problem;
}

std::vector<uint8_t> Pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  return bytes;
}

bool LongStructs(uint8_t closeProt) {
  const Stopwatch watch;
  const std::string name = "bad input long structs CloseProt=" + std::to_string(closeProt);
  const std::string path = FreshProtocol("structs");
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{1, 1, closeProt}, TargetLibrary::kFull, capi)) {
    return Report(ScenarioResult{name, "", "", 0, "the tracer did not load"});
  }
  std::vector<Sending> sends;
  MessageBuilder m;
  const std::vector<uint8_t> most = Pattern(65518);  // fills a message of 65535 bytes
  const std::string mostDump = ReferenceDump(most.data(), most.size());
  // MessageNumbers that the stress library accepts. The longest whole struct a
  // message can hold.
  m.Start(1, 0x08, 0x82, 2).Dword(1).Word(0x18).Struct(most.data(), most.size(), true);
  sends.push_back(
      {m.Finish(), Block("INFO_IND", 1, 2, 65535,
                         Line("Controller/PLCI/NCCI", "0x1") + Line("InfoNumber", "0x18") +
                             Line("InfoElement", mostDump))});
  // One that claims 65535 bytes, of which the message holds 65518.
  std::vector<uint8_t> claims = sends.back().Message;
  claims[15] = claims[16] = 0xFF;
  sends.push_back(
      {claims, Block("INFO_IND", 1, 2, 65535,
                     Line("Controller/PLCI/NCCI", "0x1") + Line("InfoNumber", "0x18") +
                         Line("InfoElement", mostDump + " [cut: 65518 of 65535 bytes]"))});
  // A short message whose struct claims 65535 bytes.
  m.Start(1, 0x80, 0x80, 4).Dword(1).Word(1);
  std::vector<uint8_t> shortClaim = m.Finish();
  for (int b : {0xFF, 0xFF, 0xFF, int{'a'}, int{'b'}, int{'c'}}) {
    shortClaim.push_back(static_cast<uint8_t>(b));
  }
  shortClaim[0] = static_cast<uint8_t>(shortClaim.size());
  sends.push_back(
      {shortClaim, Block("FACILITY_REQ", 1, 4, 20,
                         Line("Controller/PLCI/NCCI", "0x1") + Line("FacilitySelector", "0x1") +
                             Line("FacilityRequestParameter", "abc [cut: 3 of 65535 bytes]"))});
  // The long form of an empty struct, and the longest short form.
  m.Start(1, 0x80, 0x80, 6).Dword(1).Word(2).Struct(nullptr, 0, true);
  sends.push_back(
      {m.Finish(), Block("FACILITY_REQ", 1, 6, 17,
                         Line("Controller/PLCI/NCCI", "0x1") + Line("FacilitySelector", "0x2") +
                             Line("FacilityRequestParameter", ""))});
  const std::vector<uint8_t> longest = Pattern(254);
  m.Start(1, 0x82, 0x80, 7).Dword(1).Struct(longest.data(), longest.size());
  sends.push_back({m.Finish(), Block("CONNECT_B3_REQ", 1, 7, 267,
                                     Line("Controller/PLCI/NCCI", "0x1") +
                                         Line("NCPI", ReferenceDump(longest.data(), 254)))});
  // A nested struct that claims 65535 bytes: its members follow all the same.
  m.Start(1, 0x02, 0x80, 8).Dword(1).Word(0x10).Empty().Empty().Empty().Empty();
  std::vector<uint8_t> nested = m.Finish();
  for (int b : {0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}) {
    nested.push_back(static_cast<uint8_t>(b));
  }
  nested[0] = static_cast<uint8_t>(nested.size());
  const std::string bProtocol = "\r\n  BProtocol" + std::string(31 - 9, ' ');
  sends.push_back(
      {nested,
       Block("CONNECT_REQ", 1, 8, static_cast<uint32_t>(nested.size()),
             Line("Controller/PLCI/NCCI", "0x1") + Line("CIPValue", "0x10") +
                 Line("CalledPartyNumber", "default") + Line("CallingPartyNumber", "default") +
                 Line("CalledPartySubaddress", "default") +
                 Line("CallingPartySubaddress", "default") + bProtocol +
                 Line("B1protocol", "0x1", 2) + Line("B2protocol", "0x2", 2) +
                 Line("B3protocol", "0x3", 2) + Line("B1configuration", "default", 2) +
                 Line("B2configuration", "default", 2) + Line("B3configuration", "default", 2) +
                 Line("BC", "default") + Line("LLC", "default") + Line("HLC", "default") +
                 Line("AdditionalInfo", "default"))});
  uint64_t bytes = 0;
  const std::string problem = SendAndCompare(capi, path, sends, bytes);
  RemoveFile(path);
  return Report(ScenarioResult{
      name, std::to_string(sends.size()) + " messages with structs of 0 to 65535 bytes",
      std::to_string(sends.size()) + " blocks byte for byte (" + std::to_string(bytes) +
          " bytes, lines up to " + std::to_string(mostDump.size()) + " characters)",
      0, problem, watch.Seconds()});
}

// DATA_B3_REQ with TraceData 2 and a Data value that points anywhere.
bool DataAddresses() {
  const Stopwatch watch;
  const std::string name = "bad input data addresses";
  const std::string path = FreshProtocol("addresses");
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{1, 2, 0}, TargetLibrary::kFull, capi)) {
    return Report(ScenarioResult{name, "", "", 0, "the tracer did not load"});
  }
  LowPages noAccess(1);
  LowPages guard(1, LowPages::kGuard);
  LowPages large(16);
  for (std::size_t i = 0; i < large.Readable(); ++i) large.Begin()[i] = static_cast<uint8_t>(i);
  struct Case {
    const char* What;
    uint32_t Address;
    uint32_t Length;
    bool Readable;
  };
  const uint32_t unmapped = LowPages::UnmappedAddress();
  const Case cases[] = {
      {"null", 0, 10, false},
      {"unmapped", unmapped, 10, false},
      {"no access", LowPages::Address(noAccess.End()), 10, false},
      {"guard page", LowPages::Address(guard.End()), 10, false},
      {"partly readable", LowPages::Address(noAccess.End() - 5), 10, false},
      {"past 4 GiB", 0xFFFFFFF0u, 0x100, false},
      {"nothing to read", unmapped, 0, true},
      {"readable to the last byte", LowPages::Address(noAccess.End() - 10), 10, true},
      {"65535 bytes", LowPages::Address(large.End() - 65535), 65535, true},
  };
  std::vector<Sending> sends;
  MessageBuilder m;
  for (const Case& c : cases) {
    m.Start(1, 0x86, 0x80, 9).Dword(0x10101).Dword(c.Address);
    m.Word(static_cast<uint16_t>(c.Length)).Word(7).Word(0);
    const auto* at = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(c.Address));
    char unreadable[64];
    std::snprintf(unreadable, sizeof unreadable, "[unreadable: %u bytes at 0x%x]", c.Length,
                  c.Address);
    const std::string data = c.Readable ? ReferenceDump(at, c.Length) : unreadable;
    sends.push_back({m.Finish(), Block("DATA_B3_REQ", 1, 9, 22,
                                       Line("Controller/PLCI/NCCI", "0x10101") +
                                           Line("Data", data) + Line("DataLength", Hex(c.Length)) +
                                           Line("DataHandle", "0x7") + Line("Flags", "0x0"))});
  }
  uint64_t bytes = 0;
  std::string problem = SendAndCompare(capi, path, sends, bytes);
  if (!guard.TrailerIntact() && problem.empty()) problem = "the guard page was touched";
  RemoveFile(path);
  std::string kinds;
  for (const Case& c : cases) kinds += std::string(kinds.empty() ? "" : ", ") + c.What;
  return Report(ScenarioResult{name, std::to_string(sends.size()) + " DATA_B3_REQ: " + kinds,
                               "Data lines byte for byte, guard page still armed", 0, problem,
                               watch.Seconds()});
}

// Data blocks that another thread frees and gives back while the tracer dumps them:
// the tracer must never fault, and each Data line is the dump, the dump of what could
// be read marked as cut, or the block marked as unreadable.
bool FreedWhileDumped(bool full) {
  const Stopwatch watch;
  const std::string name = "bad input: data freed while dumped";
  const std::string path = FreshProtocol("freed");
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{0, 2, 0}, TargetLibrary::kFull, capi)) {
    return Report(ScenarioResult{name, "", "", 0, "the tracer did not load"});
  }
  constexpr uint32_t kThreads = 4;
  constexpr uint16_t kLength = 16384;  // several chunks of the dump's copies
  const uint32_t rounds = full ? 4000 : 300;
  std::vector<std::unique_ptr<LowPages>> blocks;
  for (uint32_t t = 0; t < kThreads; ++t) {
    blocks.push_back(
        std::make_unique<LowPages>((kLength + LowPages::PageSize() - 1) / LowPages::PageSize()));
    std::memset(blocks.back()->Begin(), 'a' + static_cast<int>(t), kLength);
  }
  std::atomic<bool> done{false};
  std::atomic<uint64_t> wrong{0}, frees{0};
  std::thread freeing([&] {
    for (uint32_t i = 0; !done; ++i) {
      LowPages& block = *blocks[i % kThreads];
      block.Free();
      std::this_thread::yield();
      block.Restore();
      std::memset(block.Begin(), 'a' + static_cast<int>(i % kThreads), kLength);
      frees += 1;
    }
  });
  std::vector<std::thread> dumping;
  for (uint32_t t = 0; t < kThreads; ++t) {
    dumping.emplace_back([&, t] {
      MessageBuilder m;
      for (uint32_t r = 0; r < rounds; ++r) {
        std::vector<uint8_t> message = m.Start(2, 0x86, 0x80, static_cast<uint16_t>(r))
                                           .Dword(0x10101)
                                           .Dword(LowPages::Address(blocks[t]->Begin()))
                                           .Word(kLength)
                                           .Word(static_cast<uint16_t>(t))
                                           .Word(0)
                                           .Finish();
        if (capi.CAPI_PUT_MESSAGE(2, message.data()) != stress::PutResult(message.data()) ||
            !LastErrorKept(capi::Entry::CAPI_PUT_MESSAGE)) {
          wrong += 1;
        }
      }
    });
  }
  for (std::thread& thread : dumping) thread.join();
  done = true;
  freeing.join();
  UnloadTracer();

  // Every block whole: its five lines in order, its Data line of one of the three kinds.
  uint64_t whole = 0, cut = 0, unreadable = 0, expected = 0;
  for (uint32_t r = 0; r < rounds; ++r) {
    const uint8_t header[8] = {
        0, 0, 0, 0, 0, 0, static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8)};
    expected += stress::PutResult(header) == 0 ? kThreads : 0;
  }
  std::string problem;
  ProtocolReader reader(path);
  uint64_t blocksFound = 0;
  while (!reader.AtEnd() && problem.empty()) {
    const std::vector<std::string> lines = Lines(reader.Next());
    if (lines.size() == 3 && lines[1].rfind("CAPI_PUT_MESSAGE: 0x", 0) == 0) continue;  // refused
    blocksFound += 1;
    const std::string data = "  Data                            = ";
    if (lines.size() != 7 || !lines[0].empty() || lines[1].rfind("DATA_B3_REQ ", 0) != 0 ||
        lines[3].rfind(data, 0) != 0 || lines[4].rfind("  DataLength ", 0) != 0 ||
        lines[6].rfind("  Flags ", 0) != 0) {
      problem = "a block not whole at byte " + std::to_string(reader.Offset());
      break;
    }
    const std::string value = lines[3].substr(data.size());
    const std::string of = " of " + std::to_string(kLength) + " bytes]";
    if (value.rfind("[unreadable: ", 0) == 0) {
      unreadable += 1;
    } else if (value.find(" [cut: ") != std::string::npos &&
               value.compare(value.size() - of.size(), of.size(), of) == 0) {
      cut += 1;
    } else if (value.find('[') == std::string::npos) {
      whole += 1;
    } else {
      problem = "a Data line of no kind: " + value.substr(0, 60);
    }
  }
  if (problem.empty() && blocksFound != expected) {
    problem = std::to_string(blocksFound) + " blocks for " + std::to_string(expected) + " calls";
  }
  if (problem.empty() && wrong != 0) {
    problem = std::to_string(wrong.load()) + " calls with another result or last error";
  }
  RemoveFile(path);
  return Report(ScenarioResult{
      name,
      std::to_string(kThreads * rounds) + " DATA_B3_REQ of " + std::to_string(kLength) +
          " bytes dumped while another thread freed and gave back their blocks " +
          std::to_string(frees.load()) + " times",
      std::to_string(blocksFound) + " blocks whole: " + std::to_string(whole) + " dumped, " +
          std::to_string(cut) + " cut where the block went, " + std::to_string(unreadable) +
          " unreadable",
      0, problem, watch.Seconds()});
}

// Null references from the caller and from the library, and texts without a NUL.
bool NullReferences() {
  const Stopwatch watch;
  const std::string name = "bad input null references";
  const std::string path = FreshProtocol("nulls");
  std::string expected, problem;
  auto check = [&problem](bool right, const char* what) {
    if (!right && problem.empty()) problem = std::string(what) + " changed its result";
  };
  capi::TargetEntryPoints capi{};
  if (LoadTracer(TracerOptions{1, 2, 1}, TargetLibrary::kFull, capi)) {
    check(capi.CAPI_REGISTER(1, 2, 3, 4, nullptr) == 0, "CAPI_REGISTER");
    expected +=
        "\r\nCAPI_REGISTER: 0x0000\r\nMessageBufferSize 1\r\nmaxLogicalConnection 2\r\n"
        "maxBDataBlocks 3\r\nmaxBDataLen 4\r\nApplID 0\r\n";
    check(capi.CAPI_PUT_MESSAGE(1, nullptr) == 0, "CAPI_PUT_MESSAGE");
    expected += "\r\nCAPI_PUT_MESSAGE: 0x0000\r\nApplID 1\r\n";
    check(capi.CAPI_GET_MESSAGE(1, nullptr) == 0, "CAPI_GET_MESSAGE");
    expected += "\r\nCAPI_GET_MESSAGE: 0x0000\r\nApplID 1\r\n";
    void* message = &expected;
    check(capi.CAPI_GET_MESSAGE(stress::kNullMessageApplId, &message) == 0 && message == nullptr,
          "CAPI_GET_MESSAGE");
    expected += "\r\nCAPI_GET_MESSAGE: 0x0000\r\nApplID 65535\r\n";
    check(capi.CAPI_GET_MANUFACTURER(nullptr) == 0, "CAPI_GET_MANUFACTURER");
    expected += "\r\nCAPI_GET_MANUFACTURER: 0x0000\r\n\"\"\r\n";
    check(capi.CAPI_GET_VERSION(nullptr, nullptr, nullptr, nullptr) == 0, "CAPI_GET_VERSION");
    expected += "\r\nCAPI_GET_VERSION: 0x0000\r\nCAPI 0.0\r\nManufacturer 0.0\r\n";
    check(capi.CAPI_GET_SERIAL_NUMBER(nullptr) == 0, "CAPI_GET_SERIAL_NUMBER");
    expected += "\r\nCAPI_GET_SERIAL_NUMBER: 0x0000\r\n\"\"\r\n";
    check(capi.CAPI_GET_PROFILE(nullptr, 3) == 0, "CAPI_GET_PROFILE");
    expected += "\r\nCAPI_GET_PROFILE: 0x0000\r\nController 3\r\nProfile:\r\n\r\n";
    UnloadTracer();
  } else {
    problem = "the tracer did not load";
  }
  // A library that fills nothing leaves the caller's texts as they were: no NUL.
  if (LoadTracer(TracerOptions{1, 2, 1}, TargetLibrary::kNone, capi)) {
    std::vector<char> manufacturer(200, 'M'), serial(100, 'S');
    check(capi.CAPI_GET_MANUFACTURER(manufacturer.data()) == 0x1009, "CAPI_GET_MANUFACTURER");
    expected += "\r\nCAPI_GET_MANUFACTURER: 0x1009\r\n\"" + std::string(64, 'M') + "\"\r\n";
    check(capi.CAPI_GET_SERIAL_NUMBER(serial.data()) == 0x1009, "CAPI_GET_SERIAL_NUMBER");
    expected += "\r\nCAPI_GET_SERIAL_NUMBER: 0x1009\r\n\"" + std::string(8, 'S') + "\"\r\n";
    UnloadTracer();
  } else if (problem.empty()) {
    problem = "the tracer did not load beside a library without names";
  }
  ProtocolReader reader(path);
  std::string found;
  while (!reader.AtEnd()) found += reader.Next();
  if (found != expected && problem.empty()) problem = "the records differ from the expected ones";
  RemoveFile(path);
  return Report(ScenarioResult{name, "10 calls with null references or texts without NUL",
                               "results unchanged, " + std::to_string(expected.size()) +
                                   " bytes of records (0 and empty texts, 64 and 8 characters)",
                               0, problem, watch.Seconds()});
}

}  // namespace

bool RunBadInput(bool full) {
  bool passed = true;
  for (uint8_t traceData : {0, 1, 2}) passed = EveryLength(traceData, full ? 8 : 1) && passed;
  for (uint8_t closeProt : {0, 1}) passed = LongStructs(closeProt) && passed;
  passed = DataAddresses() && passed;
  passed = FreedWhileDumped(full) && passed;
  return NullReferences() && passed;
}
