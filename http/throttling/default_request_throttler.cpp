#include "http/throttling/default_request_throttler.h"

#include <utility>
#include <vector>

#include "http/throttling/internal/aggregate_request_throttler.h"
#include "http/throttling/internal/endpoint_request_throttler.h"
#include "http/throttling/internal/retry_after_generator.h"
#include "http/throttling/internal/service_overload_request_throttler.h"

namespace lum::http::internals {
namespace {

constexpr std::chrono::seconds kMinimumRandomRetryAfter{30};
constexpr std::chrono::seconds kMaximumRandomRetryAfter{60};

}  // namespace

std::unique_ptr<RequestThrottler> createDefaultRequestThrottler(
    const fundamentals::SimpleClock<std::chrono::steady_clock>& clock,
    const fundamentals::SimpleClock<std::chrono::system_clock>& systemClock) {
  std::vector<std::unique_ptr<RequestThrottler>> throttlers;
  // The host's overload comes first: a request it holds is not also queued for its endpoint.
  throttlers.push_back(std::make_unique<ServiceOverloadRequestThrottler>(
      clock, createRandomRetryAfterGenerator(kMinimumRandomRetryAfter, kMaximumRandomRetryAfter),
      systemClock));
  throttlers.push_back(std::make_unique<EndpointRequestThrottler>(
      clock, createRandomRetryAfterGenerator(kMinimumRandomRetryAfter, kMaximumRandomRetryAfter),
      systemClock));
  return std::make_unique<AggregateRequestThrottler>(std::move(throttlers));
}

}  // namespace lum::http::internals
