#pragma once

#include <chrono>
#include <thread>

#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/timeout_error.h"

namespace lum::fundamentals {

// Sleeps for real between checks; tests replace it to run waits without waiting.
using Sleeper = void (*)(std::chrono::nanoseconds);
inline void sleepFor(std::chrono::nanoseconds duration) {
  std::this_thread::sleep_for(duration);
}

// Polls `condition` every `interval` until it holds. Once the time elapsed on `clock`, truncated to the
// timeout's unit, reaches `timeout`, throws TimeoutError. The condition is checked before each time check,
// so a condition that already holds returns at once.
template <typename Condition, typename Interval, typename Timeout>
void waitUntil(const Condition& condition,
               const SteadyClock& clock,
               const Interval& interval,
               const Timeout& timeout,
               Sleeper sleep = sleepFor) {
  const auto start = clock.now();
  while (!condition()) {
    if (std::chrono::duration_cast<Timeout>(clock.now() - start) >= timeout) {
      throw TimeoutError(kWaitingTimeoutMessage);
    }
    sleep(interval);
  }
}

}  // namespace lum::fundamentals
