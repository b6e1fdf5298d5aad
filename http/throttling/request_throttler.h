#pragma once

#include <vector>

#include "http/values/request_context.h"

namespace lum::http::internals {

// Holds requests back from a service that asked for a pause, and hands them back once it may be asked
// again. Not thread-safe: the owning sender serialises every call.
class RequestThrottler {
 public:
  virtual ~RequestThrottler() = default;

  // True when the throttler keeps (a copy of) the request, to release it later through `dequeue`.
  virtual bool shouldThrottle(const RequestContext& context) = 0;
  // The requests released now, to be queued again.
  virtual std::vector<RequestContext> dequeue() = 0;
  // Every finished reply, so the throttler learns when a service is in trouble and when it recovered.
  virtual void onResponse(const RequestContext& context) = 0;
  // Gives up every held request, in the order they were held, for the owner to fail when it shuts down.
  virtual std::vector<RequestContext> releaseAll() = 0;
};

}  // namespace lum::http::internals
