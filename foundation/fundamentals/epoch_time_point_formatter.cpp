#include "foundation/fundamentals/epoch_time_point_formatter.h"

#include <fmt/chrono.h>

namespace lum::fundamentals::internals {

std::string formatLocalTime(const chrono_algorithms::EpochTimePoint& point, std::string_view chronoFormat) {
  const std::tm local = fmt::localtime(std::chrono::system_clock::to_time_t(point.time));
  return fmt::format(fmt::runtime(fmt::format("{{:{}}}", chronoFormat)), local);
}

}  // namespace lum::fundamentals::internals
