#pragma once

#include <atomic>
#include <chrono>

#include "foundation/fundamentals/simple_clock.h"

namespace lum::http::testing {

// A steady clock that moves only when a test advances it; readable from any thread.
class ManualSteadyClock final : public fundamentals::SteadyClock {
 public:
  time_point now() const override { return time_point(std::chrono::nanoseconds(nanoseconds_.load())); }
  void advance(std::chrono::nanoseconds by) { nanoseconds_ += by.count(); }

 private:
  // Far from zero, as a real steady clock is after boot.
  std::atomic<std::int64_t> nanoseconds_{std::chrono::nanoseconds(std::chrono::hours(100)).count()};
};

}  // namespace lum::http::testing
