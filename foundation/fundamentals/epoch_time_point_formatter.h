#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "foundation/fundamentals/epoch_time_point.h"

namespace lum::fundamentals::internals {

// Writes the time point in local time with a chrono format ("%F %T" when no format is given).
std::string formatLocalTime(const chrono_algorithms::EpochTimePoint& point, std::string_view chronoFormat);

}  // namespace lum::fundamentals::internals

template <>
struct fmt::formatter<lum::fundamentals::chrono_algorithms::EpochTimePoint> {
  std::string_view chronoFormat = "%F %T";

  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && *it == ':') ++it;
    const auto start = it;
    while (it != context.end() && *it != '}') ++it;
    if (it != start) chronoFormat = std::string_view(start, static_cast<std::size_t>(it - start));
    return it;
  }

  template <typename Context>
  auto format(const lum::fundamentals::chrono_algorithms::EpochTimePoint& point, Context& context) const {
    return fmt::format_to(context.out(), "{}",
                          lum::fundamentals::internals::formatLocalTime(point, chronoFormat));
  }
};
