#include "tests/decoder/trace_capture.h"

#include "capi/message.h"
#include "decoder/message_trace.h"
#include "testing/support/string_sink.h"

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '\n') digits += c;
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string TraceBlock(const std::vector<uint8_t>& message, int32_t traceData, uint32_t ticks,
                       const std::vector<uint8_t>* data, capi::Abi abi) {
  if (decoder::LeftOut(traceData, message.data())) return "";
  const uint32_t length = capi::LengthOf(message.data());
  const uint32_t size = static_cast<uint32_t>(message.size());
  const decoder::GivenData given{data != nullptr ? data->data() : nullptr,
                                 data != nullptr ? data->size() : 0};
  return support::Composed([&](protocol::TextBuilder& out) {
    decoder::RenderMessage(out, message.data(), length < size ? length : size, ticks, traceData,
                           decoder::FromGiven(given), abi);
  });
}
