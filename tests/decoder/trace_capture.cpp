#include "tests/decoder/trace_capture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "decoder/message_trace.h"
#include "protocol/protocol_writer.h"

namespace {

std::string TempPath() {
  static std::mt19937 generator{std::random_device{}()};
  return ::testing::TempDir() + "capi_decoder_" + std::to_string(generator()) + ".prt";
}

const uint8_t* GivenData(const void* context, uint32_t, uint32_t count) {
  const auto* data = static_cast<const std::vector<uint8_t>*>(context);
  return data != nullptr && count <= data->size() ? data->data() : nullptr;
}

}  // namespace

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

std::string Capture(int32_t traceData, const std::function<void(CapiTracer*)>& body, bool crlf) {
  auto tracer = std::make_unique<CapiTracer>();
  InitUnboundTracer(tracer.get(), 0, traceData, 0);
  const std::string path = TempPath();
  tracer->ProtocolStream = PlatformOpenAppend(path.c_str());
  EXPECT_NE(tracer->ProtocolStream, nullptr) << path;
  tracer->TranslateLineEnds = crlf ? 1 : 0;
  body(tracer.get());
  FinishUnboundTracer(tracer.get());
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  std::remove(path.c_str());
  return text;
}

std::string TraceBlock(const std::vector<uint8_t>& message, int32_t traceData, uint32_t ticks,
                       const std::vector<uint8_t>* data) {
  const uint32_t length = message[0] | message[1] << 8;
  const uint32_t size = static_cast<uint32_t>(message.size());
  return Capture(traceData, [&](CapiTracer* tracer) {
    TraceMessageBytes(tracer, message.data(), length < size ? length : size, ticks,
                      DataSource{GivenData, data});
  });
}

std::string Rendered(const std::function<void(BlockText&)>& render) {
  return Capture(1, [&](CapiTracer* tracer) {
    ProtBeginBlock(tracer);
    BlockText out(tracer);
    render(out);
    out.Flush();
    FlushRecord(tracer);
  });
}
