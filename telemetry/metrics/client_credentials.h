#pragma once

#include <string_view>

// What the build configured to identify this program to the store's services. Neither value is ever
// written to a log.
namespace lum::metrics {

// 17 decimal digits.
std::string_view configuredClientId();

// Empty unless the build was given one.
std::string_view configuredClientSecret();

}  // namespace lum::metrics
