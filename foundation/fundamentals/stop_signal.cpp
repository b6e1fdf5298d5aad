#include "foundation/fundamentals/stop_signal.h"

namespace lum::fundamentals {

void StopSignal::stop() {
  {
    // Under the lock, so a waiter cannot miss the change between its check and its wait.
    const std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

bool StopSignal::waitFor(std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, interval, [this] { return isStopped(); });
}

}  // namespace lum::fundamentals
