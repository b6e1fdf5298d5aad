#include "telemetry/metrics/metric_event_type.h"

#include "foundation/formatting/enum_conversion_error.h"

namespace lum::metrics {

std::string_view toString(MetricEventType type) {
  switch (type) {
    case MetricEventType::AppLaunched:
      return "app_launched";
    case MetricEventType::GameLaunched:
      return "game_launched";
    case MetricEventType::LauncherSkipped:
      return "launcher_skipped";
  }
  fundamentals::throwUnrecognisedEnumConversion("MetricEventType", static_cast<std::int64_t>(type));
}

}  // namespace lum::metrics
