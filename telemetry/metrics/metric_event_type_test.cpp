#include "telemetry/metrics/metric_event_type.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace lum::metrics {
namespace {

TEST(MetricEventTypeTest, EachTypeHasItsWireText) {
  const struct {
    MetricEventType type;
    const char* text;
  } cases[] = {
      {MetricEventType::AppLaunched, "app_launched"},
      {MetricEventType::GameLaunched, "game_launched"},
      {MetricEventType::LauncherSkipped, "launcher_skipped"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(toString(testCase.type), testCase.text);
    EXPECT_EQ(fmt::format("{}", testCase.type), testCase.text);
  }
}

TEST(MetricEventTypeTest, AValueOutsideTheEnumerationThrowsTheEnumerationMessage) {
  for (const int value : {3, -1}) {
    try {
      toString(static_cast<MetricEventType>(value));
      ADD_FAILURE() << value << " has a text";
    } catch (const std::logic_error& error) {
      EXPECT_EQ(std::string(error.what()),
                fmt::format(
                    "Unrecognised conversion of the strong enumeration type MetricEventType({}) to its weak "
                    "type mapping.",
                    value));
    }
  }
}

}  // namespace
}  // namespace lum::metrics
