#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "http/values/http_request.h"
#include "http/values/non_null_function.h"
#include "http/values/response_listener.h"

namespace lum::http {

// Header values that a sender adds to every request it sends, asked for once per request.
using HeadersProvider = NonNullFunction<std::unordered_map<std::string, std::string>()>;

// Where requests are sent. The outcome of each reaches its listener (which may be empty) on another
// thread. Every operation may be called from any thread.
class RequestSender {
 public:
  virtual ~RequestSender() = default;

  // Adds the sender's default headers to `request` itself, then sends a copy of it.
  virtual void send(HttpRequest& request, std::shared_ptr<ResponseListener> listener) = 0;
  // Like sendAt with the current time plus `delay`.
  virtual void sendAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                         std::shared_ptr<ResponseListener> listener) = 0;
  // Adds the default headers now and sends a copy of `request` once `time` has come.
  virtual void sendAt(const std::chrono::steady_clock::time_point& time, HttpRequest& request,
                      std::shared_ptr<ResponseListener> listener) = 0;
  // Final: from now on requests are refused, and requests waiting for their time are dropped; the
  // listeners of both hear BrokenDueToPauseOrAbort.
  virtual void shutdown() = 0;
  // Providers are called in the order they were added. Add them before requests are sent.
  virtual void addHeadersProvider(HeadersProvider provider) = 0;
};

}  // namespace lum::http
