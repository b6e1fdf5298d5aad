#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "foundation/formatting/enum_formatter.h"
#include "foundation/fundamentals/optional.h"

namespace lum::http {

class HttpRequest;
class HttpResponse;

// Told about the outcome of one request: onStarted at most once, then exactly one of onFinished or
// onError (a request that will not go after a shutdown hears BrokenDueToPauseOrAbort without a
// response). onStarted runs on a worker thread, the outcome on a task thread of its own, or, for a
// request refused or dropped at shutdown, on the thread that refuses or drops it; so an implementation
// guards its state against the thread that waits for it. No lock of the sender
// is held during a call: a listener may send again.
class ResponseListener {
 public:
  enum class ErrorType : std::int32_t {
    Timeout = 0,
    HostNotFound = 1,
    Other = 2,
    NotAuthorizedError = 3,
    ServerProblemError = 4,
    ConnectionProblemError = 5,
    RetriesCountReached = 6,
    BrokenDueToPauseOrAbort = 7,
  };

  virtual ~ResponseListener() = default;

  virtual void onStarted(const HttpRequest& request) = 0;
  virtual void onFinished(const HttpRequest& request, const HttpResponse& response) = 0;
  // `response` is empty when the request never reached the network.
  virtual void onError(const HttpRequest& request, ErrorType error,
                       const fundamentals::Optional<HttpResponse>& response) = 0;
};

std::string_view toString(ResponseListener::ErrorType error);

}  // namespace lum::http

template <>
struct fmt::formatter<lum::http::ResponseListener::ErrorType>
    : lum::fundamentals::EnumFormatter<lum::http::ResponseListener::ErrorType> {};
