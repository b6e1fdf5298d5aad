#include "telemetry/problem_reports/internal/rate_limit.h"

#include <gtest/gtest.h>

namespace lum::problem_reports {
namespace {

using std::chrono::seconds;

class ManualClock final : public fundamentals::SteadyClock {
 public:
  time_point now() const override { return current; }
  time_point current{seconds(1000)};
};

TEST(RateLimitTest, TheFirstReportPassesAndTheNextOnlyAfterTheWholeInterval) {
  ManualClock clock;
  RateLimit limit(clock, seconds(600));
  clock.current += seconds(5);
  EXPECT_TRUE(limit.canSend());

  limit.markSent();
  clock.current += seconds(599) + std::chrono::milliseconds(999);
  EXPECT_FALSE(limit.canSend());
  EXPECT_EQ(limit.secondsSinceLastSent(), 599);

  clock.current += std::chrono::milliseconds(1);
  EXPECT_TRUE(limit.canSend());
  limit.markSent();
  EXPECT_FALSE(limit.canSend());
  EXPECT_EQ(limit.secondsSinceLastSent(), 0);
}

TEST(RateLimitTest, AZeroIntervalLetsOnlyTheFirstReportThrough) {
  ManualClock clock;
  RateLimit limit(clock, seconds(0));
  EXPECT_TRUE(limit.canSend());
  limit.markSent();
  clock.current += seconds(100000);
  EXPECT_FALSE(limit.canSend());
}

}  // namespace
}  // namespace lum::problem_reports
