#pragma once

#include <chrono>

namespace lum::fundamentals::chrono_algorithms {

// A wall-clock instant in whole seconds since the epoch.
struct EpochTimePoint {
  std::chrono::sys_seconds time;
  friend bool operator==(const EpochTimePoint&, const EpochTimePoint&) = default;
};

}  // namespace lum::fundamentals::chrono_algorithms
