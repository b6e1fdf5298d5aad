#pragma once

#include <QMetaType>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/storage/etag.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/response_listener.h"

namespace lum::http::internals {

// One request on its way from the sender through the queues, the worker thread and the reply to the
// listener's notification. Copies share the listener and the request's processing state.
class RequestContext {
 public:
  // For the Qt meta type: an empty request (no authentication, medium priority), no listener.
  RequestContext();
  // `url` is the request's "{:u}" form.
  RequestContext(HttpRequest request, std::shared_ptr<ResponseListener> listener, std::string url);
  RequestContext(const HttpRequest& request, std::shared_ptr<ResponseListener> listener);

  // After a filler completed the request or a redirect changed its URL.
  void updateUrlTexts();

  // Keeps the values the name already has.
  void addResponseHeader(std::string name, std::string value);

  // Keeps `record` as the context's cache record and sends its tag in "If-None-Match", which is then
  // present, and empty when no tag is known.
  void setETag(const etags_caching::ETag& record);

  // Records how `exception` ends the request and logs it. The first error recorded stays; a later one is
  // only logged.
  void setError(
      const std::exception& exception, bool processorRunning,
      const fundamentals::SimpleClock<std::chrono::steady_clock>& clock = fundamentals::defaultSteadyClock);

  HttpRequest request;
  HttpResponse response;
  std::shared_ptr<ResponseListener> listener;
  fundamentals::Optional<ResponseListener::ErrorType> error;
  // The URL that is requested and the key of the ETag cache.
  std::string url;
  // For logs: sensitive query values masked.
  std::string maskedUrl;
  fundamentals::Optional<etags_caching::ETag> eTag;
  fundamentals::Optional<std::chrono::steady_clock::time_point> startTime;
  // Set when this program aborted the running reply (stop, or the request marked aborted or paused). A
  // reply cancelled without it ran out of its transfer time-out.
  bool replyAborted = false;
};

}  // namespace lum::http::internals

Q_DECLARE_METATYPE(lum::http::internals::RequestContext)
