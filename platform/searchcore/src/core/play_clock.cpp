#include "play_clock.h"

#include <chrono>

namespace vistrel::searchcore::engine {

std::int64_t SteadyClock::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SteadyClock::sleepUntil(std::int64_t ms, Cancel& cancel) {
  using namespace std::chrono;
  const auto until = steady_clock::time_point(milliseconds(ms));
  // A time already reached needs no wait (nor the lock and the call into
  // the kernel a wait costs).
  if (steady_clock::now() >= until) return !cancel.cancelled();
  std::unique_lock lock(cancel.mutex());
  cancel.cv().wait_until(lock, until, [&] { return cancel.cancelled(); });
  return !cancel.cancelled();
}

bool ManualClock::sleepUntil(std::int64_t ms, Cancel& cancel) {
  if (cancel.cancelled()) return false;
  std::int64_t cur = now_.load();
  while (ms > cur && !now_.compare_exchange_weak(cur, ms)) {
  }
  return !cancel.cancelled();
}

}  // namespace vistrel::searchcore::engine
