#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/throttling/request_throttler.h"
#include "http/values/http_request.h"
#include "http/values/qt_object_ptr.h"
#include "http/values/request_context.h"
#include "http/values/request_sender.h"
#include "http/values/response_listener.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace lum::http::internals {

class SenderQueueSelector;

// The sender of one processor pair. On the caller's side it adds the common headers to a request and
// queues it with the processor that serves its kind, or keeps it until its time has come. On the worker's
// side (the pair connects the processor's signals to the slots directly, so they run on the worker thread)
// it asks the throttler whether the request may go, creates the network reply on the worker's manager and,
// once the processor reports the reply finished, tells the throttler and the listener.
//
// No lock of the client is held while a listener or the queue of a processor is called.
class HttpClient : public QObject, public RequestSender {
  Q_OBJECT

 public:
  // `selector` and the clocks are not owned; `clock` times scheduled requests and the throttler's
  // release pacing, `systemClock` is the wall clock that the throttler compares Retry-After instants with.
  // An empty `userAgent` adds no "User-Agent"; an empty `eTagDbSuffix` keeps the ETag cache out.
  HttpClient(SenderQueueSelector& selector, const fundamentals::SteadyClock& clock,
             fundamentals::Optional<std::string> userAgent, fundamentals::Optional<std::string> eTagDbSuffix,
             const fundamentals::SystemClock& systemClock = fundamentals::defaultSystemClock);
  // Shuts down (telling the listeners of what is still held), then waits until every listener
  // notification that started has returned.
  ~HttpClient() override;

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void send(HttpRequest& request, std::shared_ptr<ResponseListener> listener) override;
  void sendAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                 std::shared_ptr<ResponseListener> listener) override;
  // Throws, scheduling nothing, when the request's URL cannot be written, as `send` does.
  void sendAt(const std::chrono::steady_clock::time_point& time, HttpRequest& request,
              std::shared_ptr<ResponseListener> listener) override;
  // Tells the listeners of the scheduled requests and of those the throttler holds that they will not
  // go (onError with BrokenDueToPauseOrAbort, no response). Vacuums the ETag database on the first call,
  // when there is one.
  void shutdown() override;
  // Not guarded: providers are added before requests are sent.
  void addHeadersProvider(HeadersProvider provider) override;

  // Hands `context` to the processor of its kind; after shutdown, refuses it and tells its listener, on
  // the calling thread (what the listener throws is logged).
  void enqueueRequest(const RequestContext& context);
  // Queues every scheduled request whose time has come, earliest first; equal times in the order they
  // were scheduled. Called by the pair's scheduling thread.
  void sendDueScheduledRequests();
  // Forgets the notifications that have returned; does nothing when a worker holds their lock.
  void removeFinishedFutures();

  // The pair's scheduling thread calls `dequeue` of the throttler under this mutex and queues what it
  // releases with enqueueRequest after letting go of it.
  std::mutex& throttlerMutex() { return throttlerMutex_; }
  RequestThrottler& throttler() { return *throttler_; }

 signals:
  // The processor waits for `reply` inside this emission and takes it out of the holder.
  void replyReady(lum::fundamentals::UniqueQtPtr<QNetworkReply>& reply,
                  const lum::http::internals::RequestContext& context,
                  const lum::fundamentals::Optional<std::string>& eTagDbSuffix);
  void receivedNotAcceptableResponse();

 public slots:
  // Performs one context on the calling worker thread with that worker's manager.
  void onPerformRequest(const lum::http::internals::RequestContext& originalContext,
                        const lum::fundamentals::SharedQtPtr<QNetworkAccessManager>& manager);
  // Ends one context: the throttler hears of the response and the listener of the outcome, on a task of
  // its own.
  void onFinishedReply(const lum::http::internals::RequestContext& context);

 private:
  using ScheduledRequest = std::pair<HttpRequest, std::shared_ptr<ResponseListener>>;

  void addDefaultHeaders(HttpRequest& request);
  // onError with BrokenDueToPauseOrAbort and no response, for a request that will not go; never throws.
  static void failDropped(const HttpRequest& request, const std::shared_ptr<ResponseListener>& listener);
  void sendRequest(RequestContext& context, QNetworkAccessManager& manager);
  // True when the processor reported the context finished; false when the context ended here.
  bool prepareAndSend(RequestContext& context, QNetworkAccessManager& manager);
  static void notifyListener(RequestContext context);

  SenderQueueSelector& selector_;
  const fundamentals::SteadyClock& clock_;
  const fundamentals::Optional<std::string> userAgent_;
  const fundamentals::Optional<std::string> eTagDbSuffix_;
  std::atomic<bool> shuttingDown_{false};
  std::vector<HeadersProvider> headerProviders_;
  std::mutex scheduledMutex_;
  std::multimap<std::chrono::steady_clock::time_point, ScheduledRequest> scheduledRequests_;
  std::mutex notificationsMutex_;
  // Destroying the handle of a running task waits for it, so the client outlives its notifications.
  std::list<std::future<void>> notifications_;
  std::mutex throttlerMutex_;
  std::unique_ptr<RequestThrottler> throttler_;
};

}  // namespace lum::http::internals
