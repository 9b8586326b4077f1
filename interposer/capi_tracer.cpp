#include "interposer/capi_tracer.h"

#include <array>
#include <string_view>

#include "capi/message.h"
#include "capi/module.h"
#include "capi/options.h"
#include "decoder/message_trace.h"
#include "interposer/option_block.h"
#include "platform/platform.h"

namespace interposer {

CapiTracer::CapiTracer(const OptionValues& options)
    : Options(options),
      Writer(platform::ProtocolPath(), {.CloseProt = options.CloseProt != 0,
                                        .NameWriters = options.TraceContext != 0,
                                        .LimitBytes = capi::ProtocolLimitBytes(options.ProtLimit),
                                        .RotatedPath = platform::RotatedProtocolPath()}) {}

CapiTracer::~CapiTracer() {
  Unbind();
  Writer.CloseProtocol();
}

namespace {

// The option records up to their value bytes, the markers to search for: the module's own,
// so that the file holds their text once.
std::array<std::string_view, capi::kOptionCount> OwnMarkers() {
  static constexpr std::array<std::size_t, capi::kOptionCount> kSizes = [] {
    std::array<std::size_t, capi::kOptionCount> sizes{};
    for (std::size_t i = 0; i < capi::kOptionCount; ++i) sizes[i] = capi::kOptions[i].ValueIndex();
    return sizes;
  }();
  std::array<std::string_view, capi::kOptionCount> markers;
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) markers[i] = {OptionBlock[i], kSizes[i]};
  return markers;
}

}  // namespace

bool CapiTracer::Bind() {
  if (Bound()) return true;
  const std::array<std::string_view, capi::kOptionCount> markers = OwnMarkers();
  platform::Module* const module = platform::LoadTarget(markers);
  if (module == nullptr) return false;
  TargetModule.store(module, std::memory_order_release);
  Writer.OpenProtocol();
  // Stored as they come, null included.
#define CAPI_RESOLVE(ordinal, name, missing, parameters, arguments) \
  Target.name = reinterpret_cast<capi::fn::name>(platform::Resolve(module, #name));
  CAPI_ENTRY_POINTS(CAPI_RESOLVE)
#undef CAPI_RESOLVE
  return true;
}

void CapiTracer::Unbind() {
  platform::Module* const module = TargetModule.exchange(nullptr, std::memory_order_acq_rel);
  if (module == nullptr) return;
  platform::ReleaseTarget(module);
  Writer.CloseProtocol();
}

void CapiTracer::Abandon() {
  Writer.Abandon();
}

bool CapiTracer::Traces(const void* message) const {
  return !decoder::LeftOut(Options.TraceData, static_cast<const uint8_t*>(message));
}

void CapiTracer::TraceMessage(protocol::TextBuilder& out, const void* message,
                              const protocol::ThreadContext* who) const {
  const auto* bytes = static_cast<const uint8_t*>(message);
  decoder::RenderMessage(out, bytes, capi::LengthOf(bytes), platform::TickCount(),
                         Options.TraceData, decoder::CallerMemory(), capi::kThisModule.MessageAbi,
                         who);
}

}  // namespace interposer
