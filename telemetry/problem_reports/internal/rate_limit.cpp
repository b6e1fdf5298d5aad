#include "telemetry/problem_reports/internal/rate_limit.h"

namespace lum::problem_reports {

RateLimit::RateLimit(const fundamentals::SteadyClock& clock, std::chrono::seconds interval)
    : clock_(&clock), interval_(interval), lastSent_(clock.now()) {}

bool RateLimit::canSend() const {
  if (fresh_) return true;
  if (interval_.count() == 0) return false;
  return secondsSinceLastSent() >= interval_.count();
}

std::int64_t RateLimit::secondsSinceLastSent() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_->now() - lastSent_).count();
}

void RateLimit::markSent() {
  lastSent_ = clock_->now();
  fresh_ = false;
}

}  // namespace lum::problem_reports
