#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/fundamentals/epoch_time_point.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/throttling/internal/retry_after_generator.h"
#include "http/throttling/request_throttler.h"
#include "http/values/request_context.h"

namespace lum::http::internals {

// Throttles per key: after a failure the subclass acts on, requests for the key are held until the
// retry-after instant, then released one at a time as control requests until one succeeds, then released
// at the pace `dequeueBudget` allows.
class BasicRequestThrottler : public RequestThrottler {
 public:
  // Neither clock is owned. `retryAfterGenerator` must not be empty.
  BasicRequestThrottler(const fundamentals::SimpleClock<std::chrono::steady_clock>& clock,
                        RetryAfterGenerator retryAfterGenerator,
                        const fundamentals::SimpleClock<std::chrono::system_clock>& systemClock =
                            fundamentals::defaultSystemClock);

  bool shouldThrottle(const RequestContext& context) override;
  std::vector<RequestContext> dequeue() override;
  void onResponse(const RequestContext& context) override;
  // Held requests key by key, each key's in the order held; the keys forget their state.
  std::vector<RequestContext> releaseAll() override;

 protected:
  struct KeyState {
    explicit KeyState(std::chrono::steady_clock::time_point waitStart) : waitStart(waitStart) {}

    // Held requests, first in first out.
    std::deque<RequestContext> queue;
    // Released requests that must pass when they come back; void after a new failure.
    std::unordered_set<std::uint64_t> releasedIds;
    // Until when the key is blocked.
    fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> retryAfter;
    // The creation of the state or the last response for the key.
    std::chrono::steady_clock::time_point waitStart;
    // A control request is out and has not been answered yet.
    bool waitingForControl = false;
  };

  virtual std::string key(const RequestContext& context) const = 0;
  // `state` is the key's state, or null when the key has none.
  virtual void onFailure(const RequestContext& context, const std::string& key, KeyState* state) = 0;
  virtual void onSuccess(const RequestContext& context, const std::string& key, KeyState* state);
  // How many held requests may go after the key has waited this long without a retry-after.
  virtual std::uint64_t dequeueBudget(std::int64_t waitedMilliseconds) const = 0;

  // Blocks the key until the reply's Retry-After, or a delay of the generator when it has no usable one.
  void applyRetryAfter(const std::string& key, const RequestContext& context);

 private:
  bool isThrottled(const RequestContext& context, const std::string& key) const;
  KeyState* findState(const std::string& key);

  const fundamentals::SimpleClock<std::chrono::steady_clock>* clock_;
  const fundamentals::SimpleClock<std::chrono::system_clock>* systemClock_;
  std::unordered_map<std::string, KeyState> states_;
  RetryAfterGenerator retryAfterGenerator_;
};

}  // namespace lum::http::internals
