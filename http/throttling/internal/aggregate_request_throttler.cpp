#include "http/throttling/internal/aggregate_request_throttler.h"

#include <iterator>
#include <utility>

namespace lum::http::internals {

AggregateRequestThrottler::AggregateRequestThrottler(
    std::vector<std::unique_ptr<RequestThrottler>> throttlers)
    : throttlers_(std::move(throttlers)) {}

bool AggregateRequestThrottler::shouldThrottle(const RequestContext& context) {
  for (const auto& throttler : throttlers_) {
    if (throttler->shouldThrottle(context)) return true;
  }
  return false;
}

std::vector<RequestContext> AggregateRequestThrottler::dequeue() {
  std::vector<RequestContext> released;
  for (const auto& throttler : throttlers_) {
    std::vector<RequestContext> fromChild = throttler->dequeue();
    released.insert(released.end(), std::make_move_iterator(fromChild.begin()),
                    std::make_move_iterator(fromChild.end()));
  }
  return released;
}

void AggregateRequestThrottler::onResponse(const RequestContext& context) {
  for (const auto& throttler : throttlers_) throttler->onResponse(context);
}

std::vector<RequestContext> AggregateRequestThrottler::releaseAll() {
  std::vector<RequestContext> held;
  for (const auto& throttler : throttlers_) {
    std::vector<RequestContext> fromChild = throttler->releaseAll();
    held.insert(held.end(), std::make_move_iterator(fromChild.begin()), std::make_move_iterator(fromChild.end()));
  }
  return held;
}

}  // namespace lum::http::internals
