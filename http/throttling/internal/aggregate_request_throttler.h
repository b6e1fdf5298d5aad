#pragma once

#include <memory>
#include <vector>

#include "http/throttling/request_throttler.h"

namespace lum::http::internals {

// Several throttlers acting as one, consulted in order.
class AggregateRequestThrottler final : public RequestThrottler {
 public:
  explicit AggregateRequestThrottler(std::vector<std::unique_ptr<RequestThrottler>> throttlers);

  // The first child that keeps the request holds it; the later ones are not asked.
  bool shouldThrottle(const RequestContext& context) override;
  // The children's releases, in child order.
  std::vector<RequestContext> dequeue() override;
  // Every child learns of every reply.
  void onResponse(const RequestContext& context) override;
  // The children's held requests, in child order.
  std::vector<RequestContext> releaseAll() override;

 private:
  std::vector<std::unique_ptr<RequestThrottler>> throttlers_;
};

}  // namespace lum::http::internals
