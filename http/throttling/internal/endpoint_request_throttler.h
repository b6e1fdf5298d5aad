#pragma once

#include <cstdint>
#include <string>

#include "http/throttling/internal/basic_request_throttler.h"

namespace lum::http::internals {

// Throttles one endpoint (host and path) that answered 429 or a server error other than 529, and releases
// its held requests one per 250 ms waited once it answers again.
class EndpointRequestThrottler final : public BasicRequestThrottler {
 public:
  using BasicRequestThrottler::BasicRequestThrottler;

 private:
  std::string key(const RequestContext& context) const override;
  void onFailure(const RequestContext& context, const std::string& key, KeyState* state) override;
  std::uint64_t dequeueBudget(std::int64_t waitedMilliseconds) const override;
};

}  // namespace lum::http::internals
