// The one object of the module: its options, the protocol writer, and the binding
// to the underlying library.
#pragma once

#include "capi/entry_points.h"
#include "interposer/option_block.h"
#include "platform/library.h"
#include "protocol/protocol_writer.h"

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
  bool Bind();
  // Releases the library and closes the protocol file.
  void Unbind();
  bool Bound() const { return TargetModule != nullptr; }
  // The process is ending, its other threads stopped wherever they were: writes what
  // the writer holds whole, and leaves the rest to the system.
  void Abandon();

  // The message block of a message that CAPI_PUT_MESSAGE sent or CAPI_GET_MESSAGE
  // received, read up to its Length; nothing for a DATA_B3 message while TraceData
  // is 0. With TraceData 2 the data block is dumped only when all of it is readable.
  void TraceMessage(const void* message);

  // What every call reads first, together: the options and the library's entry
  // points (valid while bound).
  const OptionValues Options;
  capi::TargetEntryPoints Target{};
  platform::Module* TargetModule = nullptr;
  protocol::ProtocolWriter Writer;
};

}  // namespace interposer
