#include "http/clients/sync_response_listener.h"

namespace lum::http::synchronous_request::internals {

void SyncResponseListener::onStarted(const HttpRequest&) {
  std::lock_guard guard(mutex_);
  state_ = State::Started;
}

void SyncResponseListener::onFinished(const HttpRequest& request, const HttpResponse& response) {
  std::lock_guard guard(mutex_);
  storeRequest(request);
  response_ = response;
  state_ = State::Finished;
}

void SyncResponseListener::onError(const HttpRequest& request, ErrorType error,
                                   const fundamentals::Optional<HttpResponse>& response) {
  std::lock_guard guard(mutex_);
  storeRequest(request);
  if (response) response_ = response.value();
  errorType_ = error;
  state_ = State::Failed;
}

State SyncResponseListener::state() const {
  std::lock_guard guard(mutex_);
  return state_;
}

fundamentals::Optional<ResponseListener::ErrorType> SyncResponseListener::errorType() const {
  std::lock_guard guard(mutex_);
  return errorType_;
}

void SyncResponseListener::copyResult(HttpRequest& request, HttpResponse& response) const {
  std::lock_guard guard(mutex_);
  if (request_) request = request_.value();
  response = response_;
}

void SyncResponseListener::storeRequest(const HttpRequest& request) {
  if (request_) {
    request_.value() = request;
  } else {
    request_.emplace(request);
  }
}

}  // namespace lum::http::synchronous_request::internals
