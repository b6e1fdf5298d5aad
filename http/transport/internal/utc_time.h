#pragma once

#include <ctime>

namespace lum::http::internals {

// Converts `time` to broken-down UTC time in `result`. Returns 0, or the conversion's error code.
int toUtcTime(const std::time_t& time, std::tm& result);

}  // namespace lum::http::internals
