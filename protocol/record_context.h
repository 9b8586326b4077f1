// Who made a record and, for a call record, when the call began and what it took
// (the option TraceContext): written at the end of the record's first line.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "protocol/text_builder.h"

namespace protocol {

struct ThreadContext {
  uint32_t Process;
  uint32_t Thread;
};

struct CallContext {
  ThreadContext Who;
  platform::LocalTime Began;
  uint64_t TookUs;  // the forwarded call, in whole microseconds
};

// The calling thread's.
ThreadContext ThisThread();
// The calling thread's, for a call between the counter's readings `start` and `end`
// that has just returned.
CallContext JustReturned(uint64_t start, uint64_t end);

// "  [pid P tid T]"
void PutContext(TextBuilder& out, const ThreadContext& who);
// "  [pid P tid T YYYY-MM-DD HH:MM:SS.mmm +D us]"
void PutContext(TextBuilder& out, const CallContext& call);

}  // namespace protocol
