#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lum::fundamentals {

// Ends a background thread's loop: the thread waits between its passes with waitFor(), and stop() ends
// that wait at once instead of letting the thread sleep out its interval while its owner joins it.
class StopSignal {
 public:
  StopSignal() = default;
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Raises the flag and wakes every waiter; the flag stays raised.
  void stop();
  bool isStopped() const noexcept { return stopped_.load(std::memory_order_acquire); }
  // Waits for `interval` or until stop(), whichever comes first; true when stopped.
  bool waitFor(std::chrono::milliseconds interval);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stopped_{false};
};

}  // namespace lum::fundamentals
