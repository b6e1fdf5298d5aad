#pragma once

#include <chrono>
#include <memory>

#include "foundation/fundamentals/simple_clock.h"
#include "http/throttling/request_throttler.h"

namespace lum::http::internals {

// Holds requests per host on status 529 and per host and path on 429 and server errors, until the
// service's Retry-After or a random 30 to 60 seconds have passed. `clock` measures the release pacing,
// `systemClock` is the wall clock that Retry-After instants are compared with; neither is owned.
std::unique_ptr<RequestThrottler> createDefaultRequestThrottler(
    const fundamentals::SimpleClock<std::chrono::steady_clock>& clock,
    const fundamentals::SimpleClock<std::chrono::system_clock>& systemClock =
        fundamentals::defaultSystemClock);

}  // namespace lum::http::internals
