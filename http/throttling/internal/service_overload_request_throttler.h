#pragma once

#include <cstdint>
#include <string>

#include "http/throttling/internal/basic_request_throttler.h"

namespace lum::http::internals {

// Throttles a whole host that answered 529 (site is overloaded); any other answer ends the overload, and
// the held requests then go all at once.
class ServiceOverloadRequestThrottler final : public BasicRequestThrottler {
 public:
  using BasicRequestThrottler::BasicRequestThrottler;

 private:
  std::string key(const RequestContext& context) const override;
  void onFailure(const RequestContext& context, const std::string& key, KeyState* state) override;
  std::uint64_t dequeueBudget(std::int64_t waitedMilliseconds) const override;
};

}  // namespace lum::http::internals
