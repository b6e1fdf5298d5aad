/*
 * Builds the state that accompanies one request: the plain and masked URL texts, the response's id
 * and the cache record are derived at construction, and updateUrlTexts renews the two texts after
 * the request changes. setError turns an exception into the one error the context keeps, then
 * chooses the log message by that kept error and by whether the processor runs.
 */
#include "http/values/request_context.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/formatting/enum_formatter.h"
#include "foundation/logging/log.h"
#include "http/values/internal/response_error_classification.h"

namespace lum::http::internals {

RequestContext::RequestContext()
    : request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium) {}

// Members are initialised in the order the class declares them, so `maskedUrl` can read the
// `request` member and `eTag` the `url` member after the parameters were moved from. Declaring
// `eTag` above `url` would make it read a string that is not yet constructed.
RequestContext::RequestContext(HttpRequest requestToSend, std::shared_ptr<ResponseListener> responseListener,
                               std::string requestedUrl)
    : request(std::move(requestToSend)),
      listener(std::move(responseListener)),
      url(std::move(requestedUrl)),
      maskedUrl(fmt::format("{:uo}", request)),
      eTag(etags_caching::ETag(url, std::string(), QByteArray(), std::chrono::system_clock::now())) {
  response.requestId = request.id;
}

RequestContext::RequestContext(const HttpRequest& requestToSend,
                               std::shared_ptr<ResponseListener> responseListener)
    : RequestContext(requestToSend, std::move(responseListener), fmt::format("{:u}", requestToSend)) {}

// `eTag` is not rebuilt here; it keeps its record until setETag replaces it.
void RequestContext::updateUrlTexts() {
  url = fmt::format("{:u}", request);
  maskedUrl = fmt::format("{:uo}", request);
}

void RequestContext::addResponseHeader(std::string name, std::string value) {
  response.headers.add(std::move(name), std::move(value));
}

void RequestContext::setETag(const etags_caching::ETag& record) {
  eTag = record;
  request.headers.set("If-None-Match", record.eTag);
}

void RequestContext::setError(const std::exception& exception, bool processorRunning,
                              const fundamentals::SimpleClock<std::chrono::steady_clock>& clock) {
  // Classified even when an error is already recorded, because the message below names the later
  // one.
  const ResponseListener::ErrorType classified = determineResponseErrorType(exception, processorRunning);
  if (error.hasValue()) {
    service_library::logError("Context error already set. Exception error is {}.", classified);
  } else {
    error = classified;
  }
  // The first error chooses the message. If it was Other and another exception comes after the
  // processor has stopped, neither branch below logs.
  const ResponseListener::ErrorType recorded = error.value();
  // A request without a start time counts as 0 ms.
  const auto elapsed =
      startTime.hasValue() ? clock.now() - startTime.value() : std::chrono::nanoseconds::zero();
  const auto elapsedMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  if (recorded == ResponseListener::ErrorType::BrokenDueToPauseOrAbort) {
    service_library::logInformation(
        "Network exception occurred while aborting/pausing a request (requestId: {}), url: {:uo}, after: {} "
        "ms. {}",
        request.id, request, elapsedMilliseconds, exception.what());
  } else if (processorRunning) {
    service_library::logError(
        "An error occurred, {}, while performing request (requestId: {}) for URL '{:uo}' after {} ms. {}",
        recorded, request.id, request, elapsedMilliseconds, exception.what());
  }
}

}  // namespace lum::http::internals
