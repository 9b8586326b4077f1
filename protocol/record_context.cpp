#include "protocol/record_context.h"

namespace protocol {

namespace {

void PutIds(TextBuilder& out, const ThreadContext& who) {
  out.Put("  [pid ");
  out.Decimal(who.Process);
  out.Put(" tid ");
  out.Decimal(who.Thread);
}

}  // namespace

ThreadContext ThisThread() {
  return {platform::ProcessId(), platform::ThreadId()};
}

CallContext JustReturned(uint64_t tookUs) {
  return {ThisThread(), platform::LocalTimeBefore(tookUs), tookUs};
}

void PutContext(TextBuilder& out, const ThreadContext& who) {
  PutIds(out, who);
  out.Put(']');
}

void PutContext(TextBuilder& out, const CallContext& call) {
  PutIds(out, call.Who);
  const platform::LocalTime& at = call.Began;
  out.Put(' ');
  out.Decimal(at.Year, 4);
  out.Put('-');
  out.Decimal(at.Month, 2);
  out.Put('-');
  out.Decimal(at.Day, 2);
  out.Put(' ');
  out.Decimal(at.Hour, 2);
  out.Put(':');
  out.Decimal(at.Minute, 2);
  out.Put(':');
  out.Decimal(at.Second, 2);
  out.Put('.');
  out.Decimal(at.Millisecond, 3);
  out.Put(" +");
  out.Decimal(call.TookUs);
  out.Put(" us]");
}

}  // namespace protocol
