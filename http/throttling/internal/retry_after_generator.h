#pragma once

#include <chrono>
#include <functional>

namespace lum::http::internals {

// The delay a throttler waits when a reply gives no usable Retry-After.
using RetryAfterGenerator = std::function<std::chrono::seconds()>;

// Draws uniformly from [minimum, maximum] with an engine of its own, seeded once from the platform's
// random device; a copy continues from the copied engine state. `minimum` must not exceed `maximum`.
RetryAfterGenerator createRandomRetryAfterGenerator(std::chrono::seconds minimum,
                                                    std::chrono::seconds maximum);

}  // namespace lum::http::internals
