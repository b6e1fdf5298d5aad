#include "http/throttling/internal/service_overload_request_throttler.h"

#include <limits>

#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/logging/log.h"
#include "http/values/http_status_code.h"

namespace lum::http::internals {

std::string ServiceOverloadRequestThrottler::key(const RequestContext& context) const {
  return context.request.url.host;
}

void ServiceOverloadRequestThrottler::onFailure(const RequestContext& context, const std::string& key,
                                                KeyState* state) {
  const auto& status = context.response.statusCode;
  if (status && status.value() == HttpStatusCode::SiteIsOverloaded) {
    applyRetryAfter(key, context);
    return;
  }
  if (state == nullptr) {
    service_library::logTrace(
        "Request [{}] failed with code {:`<null>`{:c}}. Nothing to be done by the service overload request "
        "throttler.",
        context.request.id, status);
    return;
  }
  service_library::logTrace(
      "Received a response [{}] for '{}' with status code {} other than {}. Resetting retry after.",
      context.response.requestId, key, status, static_cast<std::int32_t>(HttpStatusCode::SiteIsOverloaded));
  state->retryAfter.reset();
}

std::uint64_t ServiceOverloadRequestThrottler::dequeueBudget(std::int64_t) const {
  return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace lum::http::internals
