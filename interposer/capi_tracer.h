// The one object of the module: its options, the protocol writer, and the binding
// to the underlying library.
#pragma once

#include <atomic>

#include "capi/entry_points.h"
#include "interposer/option_block.h"
#include "platform/library.h"
#include "protocol/protocol_writer.h"
#include "protocol/record_context.h"
#include "protocol/text_builder.h"

namespace interposer {

struct CapiTracer {
  // The options as read; the protocol file not yet open, the library not bound.
  explicit CapiTracer(const OptionValues& options);
  // Unbinds and closes the protocol file.
  ~CapiTracer();
  CapiTracer(const CapiTracer&) = delete;
  CapiTracer& operator=(const CapiTracer&) = delete;

  // Loads the underlying library, opens the protocol file (whether or not that
  // works) and resolves the entry points; false when the library cannot be loaded.
  // TargetModule is set as soon as the library is loaded, for the calls made before the
  // tracer is ready.
  bool Bind();
  // Releases the library and closes the protocol file.
  void Unbind();
  bool Bound() const { return TargetModule.load(std::memory_order_relaxed) != nullptr; }
  // The process is ending, its other threads stopped wherever they were: writes what
  // the writer holds whole, and leaves the rest to the system.
  void Abandon();

  // Whether a message that CAPI_PUT_MESSAGE sent or CAPI_GET_MESSAGE received has a
  // block: not a DATA_B3 message while TraceData is 0.
  bool Traces(const void* message) const;
  // Its block, read up to its Length, its header line ended by `who` if given. With
  // TraceData 2 the data block is copied from the caller's memory and dumped only when
  // all of it is readable.
  void TraceMessage(protocol::TextBuilder& out, const void* message,
                    const protocol::ThreadContext* who = nullptr) const;

  // What every call reads first, together: the options and the library's entry
  // points (valid while bound).
  const OptionValues Options;
  capi::TargetEntryPoints Target{};
  std::atomic<platform::Module*> TargetModule = nullptr;
  protocol::ProtocolWriter Writer;
};

}  // namespace interposer
