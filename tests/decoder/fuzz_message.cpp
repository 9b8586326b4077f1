// Arbitrary bytes through the message formatter: the first byte is TraceData, its bit
// 0x40 choosing a message of a 64-bit process instead; the rest is a message whose end
// is the smaller of its Length and the bytes given; the bytes after that end are the
// data block of a data dump. Every piece lives in an allocation of its own exact size,
// so that a read past it is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "decoder/message_trace.h"
#include "protocol/protocol_writer.h"

namespace {

protocol::ProtocolWriter& Writer() {
  static protocol::ProtocolWriter* writer = [] {
    auto* w = new protocol::ProtocolWriter("/dev/null", protocol::WriterSettings{});
    w->OpenProtocol();
    return w;
  }();
  return *writer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0x20000) return 0;
  constexpr uint8_t kAbi64 = 0x40;
  const int32_t traceData = static_cast<int8_t>(data[0] & ~kAbi64);
  const capi::Abi abi = (data[0] & kAbi64) != 0 ? capi::Abi::k64 : capi::Abi::k32;
  const uint8_t* input = data + 1;
  const uint32_t given = static_cast<uint32_t>(size - 1);
  const uint32_t length = given >= 2 ? input[0] | input[1] << 8 : 0;
  const uint32_t end = length < given ? length : given;

  // The 8 header bytes are always read: missing ones are zero.
  const uint32_t kept = end < 8 ? 8 : end;
  std::unique_ptr<uint8_t[]> message(new uint8_t[kept]());
  std::memcpy(message.get(), input, given < kept ? given : kept);
  const uint32_t rest = given - end;
  std::unique_ptr<uint8_t[]> dataBlock(new uint8_t[rest]);
  if (rest != 0) std::memcpy(dataBlock.get(), input + end, rest);
  // Exactly as long as given, so that reading more runs off its end.
  const decoder::GivenData block{dataBlock.get(), rest};

  decoder::TraceMessage(Writer(), message.get(), end, 3723456, traceData, decoder::FromGiven(block),
                        abi);
  return 0;
}
