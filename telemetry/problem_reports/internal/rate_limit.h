#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/fundamentals/simple_clock.h"

namespace lum::problem_reports {

// Lets one report of a kind through, then the next only `interval` or more whole seconds after the last
// one sent.
class RateLimit {
 public:
  RateLimit(const fundamentals::SteadyClock& clock, std::chrono::seconds interval);

  bool canSend() const;
  // Whole seconds since the last report sent (since creation before the first).
  std::int64_t secondsSinceLastSent() const;
  void markSent();

 private:
  const fundamentals::SteadyClock* clock_;
  std::chrono::seconds interval_;
  bool fresh_ = true;
  fundamentals::SteadyClock::time_point lastSent_;
};

}  // namespace lum::problem_reports
