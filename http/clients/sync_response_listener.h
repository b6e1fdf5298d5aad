#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/fundamentals/optional.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/response_listener.h"

namespace lum::http::synchronous_request {

// Where one attempt of a synchronous request stands.
enum class State : std::int32_t { Waiting = 0, Started = 1, Finished = 2, Failed = 3 };

namespace internals {

// Keeps what the sender reports about one attempt for the thread that waits for it. The sender's threads
// write it and the waiting thread reads it, each under the listener's mutex.
class SyncResponseListener final : public ResponseListener {
 public:
  void onStarted(const HttpRequest& request) override;
  void onFinished(const HttpRequest& request, const HttpResponse& response) override;
  void onError(const HttpRequest& request, ErrorType error,
               const fundamentals::Optional<HttpResponse>& response) override;

  State state() const;
  fundamentals::Optional<ErrorType> errorType() const;
  // Copies the reported request (when one was reported) and response out, together.
  void copyResult(HttpRequest& request, HttpResponse& response) const;

 private:
  void storeRequest(const HttpRequest& request);

  mutable std::mutex mutex_;
  fundamentals::Optional<HttpRequest> request_;
  HttpResponse response_;
  State state_ = State::Waiting;
  fundamentals::Optional<ErrorType> errorType_;
};

}  // namespace internals
}  // namespace lum::http::synchronous_request
