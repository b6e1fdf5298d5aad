#pragma once

#include <chrono>
#include <string_view>

#include "foundation/fundamentals/optional.h"

namespace lum::http::internals {

// The delay of a "Retry-After" value in the delay-seconds form (a decimal integer, leading white space and
// a sign allowed, nothing after it). Anything else, the HTTP-date form included, is logged as an error and
// gives nothing.
fundamentals::Optional<std::chrono::seconds> parseRetryAfter(std::string_view value);

}  // namespace lum::http::internals
