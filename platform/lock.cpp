// The record lock's waiting, the same on every system; the sleep, the wake and the
// question whether a thread has ended are each system's own.
#include "platform/platform.h"

namespace platform {

namespace {

// A record is copied in microseconds: a short spin beats going to sleep at once.
constexpr int kSpins = 2000;
// A sleeper looks at the holder this often when no wake comes.
constexpr uint32_t kLookMs = 50;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

bool Lock::TryEnter() {
  uint32_t none = 0;
  return holder_.load(std::memory_order_relaxed) == 0 &&
         holder_.compare_exchange_strong(none, ThreadId(), std::memory_order_seq_cst);
}

// A thread that the system shows ended may still be on its way out for a moment (Wine
// ends the threads of a process that ends by a signal each): it must still show ended
// after one more look.
bool Lock::TakeFromEnded(uint32_t holder) {
  if (holder == 0 || !ThreadEnded(holder)) return false;
  const uint32_t start = TickCount();
  for (uint32_t waited = 0; waited < kLookMs; waited = TickCount() - start) {
    Sleep(wakes_.load(std::memory_order_seq_cst), kLookMs - waited);
  }
  return holder_.load(std::memory_order_seq_cst) == holder &&
         holder_.compare_exchange_strong(holder, ThreadId(), std::memory_order_seq_cst);
}

Lock::Entered Lock::Enter() {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (TryEnter()) return Entered::kYes;
    Pause();
  }
  const uint32_t me = ThreadId();
  const uint32_t start = TickCount();
  Entered entered = Entered::kNo;
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    const uint32_t seen = wakes_.load(std::memory_order_seq_cst);
    uint32_t holder = 0;
    if (holder_.compare_exchange_strong(holder, me, std::memory_order_seq_cst)) {
      entered = Entered::kYes;
      break;
    }
    const uint32_t waited = TickCount() - start;
    if (stuck_.load(std::memory_order_relaxed) || waited >= boundMs_) {
      if (TakeFromEnded(holder)) {
        entered = Entered::kFromEndedHolder;
      } else {
        stuck_.store(true, std::memory_order_relaxed);
      }
      break;
    }
    const uint32_t left = boundMs_ - waited;
    if (!Sleep(seen, left < kLookMs ? left : kLookMs) && TakeFromEnded(holder)) {
      entered = Entered::kFromEndedHolder;
      break;
    }
  }
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
  return entered;
}

void Lock::Leave() {
  if (stuck_.load(std::memory_order_relaxed)) stuck_.store(false, std::memory_order_relaxed);
  holder_.store(0, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) != 0) Wake();
}

bool Lock::EnterWithin(uint32_t milliseconds) {
  const uint32_t start = TickCount();
  for (;;) {
    if (TryEnter() || TakeFromEnded(holder_.load(std::memory_order_relaxed))) return true;
    const uint32_t waited = TickCount() - start;
    if (waited >= milliseconds) return false;
    Sleep(wakes_.load(std::memory_order_seq_cst), 1);
  }
}

}  // namespace platform
