// The worker's side of HttpClient: from a context taken off the queue to its listener's notification.

#include <fmt/format.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <chrono>
#include <exception>

#include "foundation/error_handling/traced_error.h"
#include "foundation/logging/log.h"
#include "http/caching/etag_cache.h"
#include "http/transport/http_client.h"
#include "http/transport/internal/call_wrapped.h"
#include "http/transport/internal/network_request.h"
#include "http/transport/request_queue_processor.h"
#include "http/transport/sender_queue_selector.h"

namespace lum::http::internals {
namespace {

using ErrorType = ResponseListener::ErrorType;

// Reads both flags under one hold of the state's lock, so a change from paused to aborted made
// under that lock cannot fall between the two reads and go unseen.
bool isAbortedOrPaused(const HttpRequest& request) {
  const auto lock = request.processingState->lock();
  return request.processingState->isAborted() || request.processingState->isPaused();
}

// The error a filler's result ends the request with; none for the results that let it go on.
fundamentals::Optional<ErrorType> fillError(HttpRequest::FillResult result) {
  using FillResult = HttpRequest::FillResult;
  // There is no default case: a value outside the enumeration, such as 9, matches nothing and
  // reaches the throw below, which sendRequest turns into an error of the context.
  switch (result) {
    case FillResult::NoFiller:
    case FillResult::Success: return {};
    case FillResult::NotAuthorizedError: return ErrorType::NotAuthorizedError;
    case FillResult::ServerProblemError: return ErrorType::ServerProblemError;
    case FillResult::ConnectionProblemError: return ErrorType::ConnectionProblemError;
    case FillResult::RetriesCountReached: return ErrorType::RetriesCountReached;
  }
  throw error_handling::TracedError(fmt::format("Unknown FillResult: {}", static_cast<std::int32_t>(result)));
}

}  // namespace

void HttpClient::onPerformRequest(const RequestContext& originalContext,
                                  const fundamentals::SharedQtPtr<QNetworkAccessManager>& manager) {
  // Works on a copy, because the listener, the tag lookup, the filler and the error handling below
  // all write to the context, while the one handed in is const.
  RequestContext context = originalContext;
  {
    std::lock_guard lock(throttlerMutex_);
    // A held request comes back through the pair's scheduling thread once the throttler releases it.
    if (throttler_->shouldThrottle(context)) return;
  }
  // Comes after the throttler's decision, so a held request is not announced as started until it
  // is released and really goes.
  if (context.listener != nullptr) {
    fundamentals::callWrapped("HttpClient::performRequest -> ResponseListener::onStarted",
                              [&context] { context.listener->onStarted(context.request); });
  }
  context.setETag(etags_caching::retrieveETag(context.url, context.maskedUrl, context, eTagDbSuffix_));
  sendRequest(context, *manager);
}

void HttpClient::sendRequest(RequestContext& context, QNetworkAccessManager& manager) {
  context.startTime = std::chrono::steady_clock::now();
  try {
    // After true the processor has already reported the context through onFinishedReply; calling
    // it again here would notify the listener twice.
    if (prepareAndSend(context, manager)) return;
  } catch (const std::exception& exception) {
    context.setError(exception, selector_.isRunning(context.request.requestType));
  }
  onFinishedReply(context);
}

bool HttpClient::prepareAndSend(RequestContext& context, QNetworkAccessManager& manager) {
  HttpRequest& request = context.request;
  if (request.path.isEmpty() && request.filler.hasValue()) {
    const HttpRequest::FillResult result = request.filler.value()(request);
    // The filler may have changed the path or query, so the texts derived from the URL, such as
    // the masked one logged below, must be brought up to date.
    if (result != HttpRequest::FillResult::NoFiller) context.updateUrlTexts();
    const fundamentals::Optional<ErrorType> error = fillError(result);
    if (error.hasValue()) {
      context.error = error;
      return false;
    }
  }
  // Checked after the filler, so an abort or pause made in the queue, in onStarted or during
  // filling is caught before a reply exists.
  if (isAbortedOrPaused(request)) {
    service_library::logDebug("Request ID {} was aborted or paused since the request was scheduled.",
                              request.id);
    // The listener hears BrokenDueToPauseOrAbort for a paused request too, not a success without response.
    if (!context.error.hasValue()) context.error = ErrorType::BrokenDueToPauseOrAbort;
    return false;
  }
  // The request itself has already left the queue, so a lone request logs 0 pending.
  const std::size_t pending = selector_.queue(request.requestType).queueSize();
  service_library::logChannelInformation("HttpTraffic",
                                         "Sending {} priority request, ID {} -- {}, with {} pending.",
                                         request.requestType, request.id, context.maskedUrl, pending);
  if (context.eTag.hasValue()) {
    const etags_caching::ETag record = context.eTag.value();
    context.setETag(record);
  }
  fundamentals::UniqueQtPtr<QNetworkReply> reply = createReply(context, manager);
  // Looks again because the state can change while the reply is being created; from here on there
  // is a reply to abort as well.
  if (isAbortedOrPaused(request)) {
    service_library::logInformation("Request was aborted after send request.");
    context.error = ErrorType::BrokenDueToPauseOrAbort;
    reply->abort();
    return false;
  }
  emit replyReady(reply, context, eTagDbSuffix_);
  return true;
}

// Also ends contexts that failed before anything was sent; those carry an error and no status
// code.
void HttpClient::onFinishedReply(const RequestContext& context) {
  if (context.response.statusCode.hasValue() &&
      context.response.statusCode.value() == HttpStatusCode::NotAcceptable) {
    emit receivedNotAcceptableResponse();
  }
  {
    // Also without a listener: a held request released as the control request must report back, or the
    // throttler would wait for its answer, and hold the requests behind it, for ever.
    std::lock_guard lock(throttlerMutex_);
    // Told before the listener's task starts, so a request sent from that notification meets a
    // throttler that already knows this answer.
    throttler_->onResponse(context);
  }
  if (context.listener == nullptr) return;
  std::lock_guard lock(notificationsMutex_);
  // The future must be kept: a discarded one from std::async would block the worker here until the
  // listener returned. The task gets its own copy of the context.
  notifications_.push_back(std::async(std::launch::async, &HttpClient::notifyListener, context));
}

void HttpClient::notifyListener(RequestContext context) {
  // Read when the notification runs, so an abort that comes after the reply arrived still turns a
  // success into BrokenDueToPauseOrAbort. A late pause does not.
  const bool aborted = context.request.processingState->isAborted();
  if (aborted || context.error.hasValue()) {
    context.listener->onError(context.request,
                              aborted ? ErrorType::BrokenDueToPauseOrAbort : context.error.value(),
                              fundamentals::Optional<HttpResponse>(context.response));
  } else {
    context.listener->onFinished(context.request, context.response);
  }
}

}  // namespace lum::http::internals
