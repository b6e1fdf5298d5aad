#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace lum::environment::internals {

// Runs an action until it has once completed without throwing; concurrent first callers wait for that
// run. A mutex and a flag rather than std::call_once, which has hung in libstdc++ after a throwing
// callable.
class OnceOnly {
 public:
  template <typename Action>
  void run(Action&& action) {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return;
    std::forward<Action>(action)();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> done_{false};
};

}  // namespace lum::environment::internals
