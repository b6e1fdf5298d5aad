/*
 * Runs the list-taking overload, which keeps no state between calls, over a table of channel lists
 * and priorities.
 */
#include "foundation/logging/http_traffic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lum::service_library {
namespace {

// A dump is wanted when its priority number does not exceed the level: 7 against 7 is, 8 against 7
// is not. In "first entry wins", level 4 hides the later 8, so 7 is refused.
TEST(HttpTrafficTest, DumpsAreWantedUpToTheLevelOfTheFirstHttpTrafficChannel) {
  using Channels = std::vector<environment::ChannelSetting>;
  const struct {
    const char* name;
    Channels channels;
    std::int32_t priority;
    bool enabled;
  } kCases[] = {
      {"information at 7", {{7, "HttpTraffic"}}, 6, true},
      {"debug at 7", {{7, "HttpTraffic"}}, 7, true},
      {"trace at 7", {{7, "HttpTraffic"}}, 8, false},
      {"no channels", {}, 1, false},
      {"other channel", {{8, "Timer"}}, 6, false},
      {"name matched exactly", {{8, "httptraffic"}}, 6, false},
      {"first entry wins", {{4, "HttpTraffic"}, {8, "HttpTraffic"}}, 7, false},
      {"after another channel", {{1, "Timer"}, {8, "HttpTraffic"}}, 8, true},
  };
  for (const auto& testCase : kCases) {
    EXPECT_EQ(internals::isHttpTrafficEnabled(testCase.channels, testCase.priority), testCase.enabled)
        << testCase.name;
  }
}

}  // namespace
}  // namespace lum::service_library
