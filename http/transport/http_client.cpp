#include "http/transport/http_client.h"

#include <fmt/format.h>

#include <iterator>

#include "foundation/logging/log.h"
#include "http/caching/etag_cache.h"
#include "http/throttling/default_request_throttler.h"
#include "http/transport/internal/accept_encoding_value.h"
#include "http/transport/internal/call_wrapped.h"
#include "http/transport/internal/http_date.h"
#include "http/transport/request_queue_processor.h"
#include "http/transport/sender_queue_selector.h"

namespace lum::http::internals {
namespace {

constexpr std::uint32_t kCompressedEncodings =
    static_cast<std::uint32_t>(ContentEncoding::Gzip) | static_cast<std::uint32_t>(ContentEncoding::Deflate);

}  // namespace

HttpClient::HttpClient(SenderQueueSelector& selector, const fundamentals::SteadyClock& clock,
                       fundamentals::Optional<std::string> userAgent,
                       fundamentals::Optional<std::string> eTagDbSuffix,
                       const fundamentals::SystemClock& systemClock)
    : QObject(nullptr),
      selector_(selector),
      clock_(clock),
      userAgent_(std::move(userAgent)),
      eTagDbSuffix_(std::move(eTagDbSuffix)),
      throttler_(createDefaultRequestThrottler(clock, systemClock)) {}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::send(HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  addDefaultHeaders(request);
  enqueueRequest(RequestContext(request, std::move(listener)));
}

void HttpClient::sendAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                           std::shared_ptr<ResponseListener> listener) {
  sendAt(clock_.now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay), request,
         std::move(listener));
}

void HttpClient::sendAt(const std::chrono::steady_clock::time_point& time, HttpRequest& request,
                        std::shared_ptr<ResponseListener> listener) {
  addDefaultHeaders(request);
  // The context is built only when the time has come; a URL that cannot be written must fail here, for
  // the caller, not then, where it would stay at the head of the list and hold back every later request.
  static_cast<void>(fmt::format("{:u}", request));
  std::lock_guard lock(scheduledMutex_);
  // A multimap inserts after the entries of an equal time.
  scheduledRequests_.emplace(time, ScheduledRequest(request, std::move(listener)));
}

void HttpClient::shutdown() {
  const bool wasShuttingDown = shuttingDown_.exchange(true);
  decltype(scheduledRequests_) scheduled;
  {
    std::lock_guard lock(scheduledMutex_);
    scheduled.swap(scheduledRequests_);
  }
  std::vector<RequestContext> held;
  {
    std::lock_guard lock(throttlerMutex_);
    held = throttler_->releaseAll();
  }
  // Every request handed to the client hears one outcome: those that will never go are told so here,
  // outside the locks, as refused ones are. A request a worker hands to the throttler after this call is
  // told by the next one (the destructor shuts down again).
  for (const auto& [time, entry] : scheduled) failDropped(entry.first, entry.second);
  for (const RequestContext& context : held) failDropped(context.request, context.listener);
  if (wasShuttingDown || !eTagDbSuffix_.hasValue()) return;
  etags_caching::vacuumETagsDatabase(eTagDbSuffix_);
}

void HttpClient::addHeadersProvider(HeadersProvider provider) {
  headerProviders_.push_back(std::move(provider));
}

void HttpClient::enqueueRequest(const RequestContext& context) {
  if (shuttingDown_.load()) {
    service_library::logInformation(
        "Won't add new request (ID: {}) to the queue, because client is shutting down.", context.request.id);
    failDropped(context.request, context.listener);
    return;
  }
  selector_.queue(context.request.requestType).pushRequest(context);
}

void HttpClient::failDropped(const HttpRequest& request, const std::shared_ptr<ResponseListener>& listener) {
  if (listener == nullptr) return;
  fundamentals::callWrapped("HttpClient::enqueueRequest -> ResponseListener::onError", [&] {
    listener->onError(request, ResponseListener::ErrorType::BrokenDueToPauseOrAbort,
                      fundamentals::Optional<HttpResponse>());
  });
}

void HttpClient::sendDueScheduledRequests() {
  std::vector<RequestContext> due;
  {
    std::lock_guard lock(scheduledMutex_);
    while (!scheduledRequests_.empty()) {
      const auto earliest = scheduledRequests_.begin();
      if (earliest->first > clock_.now()) break;
      due.emplace_back(earliest->second.first, earliest->second.second);
      scheduledRequests_.erase(earliest);
    }
  }
  // Queued after the lock is released: a request refused during shutdown tells its listener at once, and
  // a listener that schedules again must not find the list locked.
  for (const RequestContext& context : due) enqueueRequest(context);
}

void HttpClient::removeFinishedFutures() {
  std::list<std::future<void>> finished;
  {
    std::unique_lock lock(notificationsMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (auto it = notifications_.begin(); it != notifications_.end();) {
      const auto next = std::next(it);
      if (it->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        finished.splice(finished.end(), notifications_, it);
      }
      it = next;
    }
  }
  // A finished task's state holds the last copy of its context; its listener goes here, unlocked.
}

void HttpClient::addDefaultHeaders(HttpRequest& request) {
  if (userAgent_.hasValue() && !request.headers.contains("User-Agent")) {
    request.headers.add("User-Agent", userAgent_.value());
  }
  request.headers.add("X-Schedule-Time", currentHttpDate());
  if ((request.acceptedEncodings & kCompressedEncodings) == 0) {
    request.headers.add("Accept-Encoding", acceptEncodingValue(request.acceptedEncodings));
  }
  for (const HeadersProvider& provider : headerProviders_) {
    for (const auto& [name, value] : provider()) request.headers.add(name, value);
  }
}

}  // namespace lum::http::internals
