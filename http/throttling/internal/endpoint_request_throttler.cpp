#include "http/throttling/internal/endpoint_request_throttler.h"

#include <fmt/format.h>

#include "foundation/formatting/qt_formatters.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/logging/log.h"
#include "http/values/http_status_code.h"

namespace lum::http::internals {
namespace {

constexpr std::int64_t kMillisecondsPerRelease = 250;

// 529 means the whole service is overloaded, which the host's throttler handles.
bool isEndpointTrouble(HttpStatusCode status) {
  return status == HttpStatusCode::TooManyRequests ||
         (static_cast<std::int32_t>(status) >= 500 && status != HttpStatusCode::SiteIsOverloaded);
}

}  // namespace

std::string EndpointRequestThrottler::key(const RequestContext& context) const {
  return fmt::format("{}/{}", context.request.url.host, context.request.path);
}

void EndpointRequestThrottler::onFailure(const RequestContext& context, const std::string& key, KeyState*) {
  const auto& status = context.response.statusCode;
  if (status && isEndpointTrouble(status.value())) {
    applyRetryAfter(key, context);
    return;
  }
  service_library::logDebug(
      "Request [{}] failed with code {:`<null>`{:c}}. Nothing to be done by the endpoint request throttler.",
      context.request.id, status);
}

std::uint64_t EndpointRequestThrottler::dequeueBudget(std::int64_t waitedMilliseconds) const {
  return static_cast<std::uint64_t>(waitedMilliseconds / kMillisecondsPerRelease);
}

}  // namespace lum::http::internals
