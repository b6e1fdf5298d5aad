#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "foundation/formatting/enum_formatter.h"

namespace lum::metrics {

// The launcher events the metrics collector knows; the pre-launcher itself sends only LauncherSkipped.
enum class MetricEventType : std::int32_t {
  AppLaunched = 0,
  GameLaunched = 1,
  LauncherSkipped = 2,
};

// The event's "type" on the wire. Throws std::logic_error for a value outside the enumeration.
std::string_view toString(MetricEventType type);

}  // namespace lum::metrics

template <>
struct fmt::formatter<lum::metrics::MetricEventType>
    : lum::fundamentals::EnumFormatter<lum::metrics::MetricEventType> {};
