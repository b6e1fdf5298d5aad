#pragma once

#include <fmt/format.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "http/values/http_enums.h"
#include "http/values/http_message.h"
#include "http/values/unapplied_string_formatter.h"
#include "http/values/url.h"

namespace lum::http {

class HttpRequest : public HttpMessage {
 public:
  enum class Priority : std::int32_t { Low = 0, Medium = 1, High = 2 };

  // How the authenticated client adds the access token.
  enum class AuthenticationMode : std::int32_t {
    None = 0,            // nothing is added
    Header = 1,          // "Authorization: Bearer <token>"
    QueryParameter = 2,  // query parameter "token"
  };

  // Each error value stands for the ResponseListener::ErrorType of the same name.
  enum class FillResult : std::int32_t {
    NoFiller = 0,
    Success = 1,
    NotAuthorizedError = 2,
    ServerProblemError = 3,
    ConnectionProblemError = 4,
    RetriesCountReached = 5,
  };

  // Shared by a request and all its copies, wherever they are queued or sent, so that marking one copy
  // aborted or paused stops the others from being sent.
  class ProcessingState {
   public:
    bool isAborted() const;
    void setAborted(bool aborted);
    bool isPaused() const;
    void setPaused(bool paused);
    // For callers that must act together with a check or a change; the mutex is recursive, so the
    // accessors may be called while holding it.
    std::unique_lock<std::recursive_mutex> lock() const;

   private:
    mutable std::recursive_mutex mutex_;
    bool aborted_ = false;
    bool paused_ = false;
  };

  // Completes a request lazily, just before it is sent.
  using Filler = std::function<FillResult(HttpRequest&)>;

  // Takes the next identifier of the process-wide counter (the first request is 1) and a new processing
  // state.
  HttpRequest(AuthenticationMode authenticationMode, Priority priority);
  // A copy is the same request: same identifier, same processing state.
  HttpRequest(const HttpRequest&) = default;
  HttpRequest& operator=(const HttpRequest&) = default;
  // The target takes over everything including the processing state; the source is left usable with a
  // processing state of its own.
  HttpRequest(HttpRequest&& other);
  HttpRequest& operator=(HttpRequest&& other);
  ~HttpRequest() override = default;

  // Detaches this request from the processing state its copies share, e.g. to send it again after an
  // attempt that was marked aborted.
  void renewProcessingState();

  // `timeout` as the network request's transfer time-out: 0 (none) for 0 or less, and at most the longest
  // whole-second time-out that fits Qt's int milliseconds.
  int transferTimeoutMilliseconds() const;

  bool useETags = false;
  // Query parameters, held already encoded.
  HeaderMap query;
  HttpMethod method = HttpMethod::Unknown;
  // Without its leading slash.
  QString path;
  Url url;
  AuthenticationMode authenticationMode;
  // Whole seconds; 0 means none.
  std::int64_t timeout = 10;
  // Bit values of ContentEncoding; none set announces "identity".
  std::uint32_t acceptedEncodings = 3;
  Priority priority;
  std::uint64_t id;
  RequestType requestType = RequestType::Normal;
  fundamentals::Optional<Filler> filler;
  std::shared_ptr<ProcessingState> processingState;
};

std::string_view toString(HttpRequest::Priority priority);
std::string_view toString(HttpRequest::FillResult result);

}  // namespace lum::http

template <>
struct fmt::formatter<lum::http::HttpRequest::Priority>
    : lum::http::internals::EnumTextFormatter<lum::http::HttpRequest::Priority> {};
template <>
struct fmt::formatter<lum::http::HttpRequest::FillResult>
    : lum::http::internals::EnumTextFormatter<lum::http::HttpRequest::FillResult> {};

// "{:u}": the URL that is requested, "scheme://host[:port]/path?query"; "{:uo}": the same with sensitive
// query values masked, for logs; anything else: the traffic dump with version, method, URL, headers and
// body, every secret masked.
template <>
struct fmt::formatter<lum::http::HttpRequest> {
  enum class Form { Dump, Url, MaskedUrl };

  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    const auto start = it;
    while (it != context.end() && *it != '}') ++it;
    const std::string_view spec(start, static_cast<std::size_t>(it - start));
    if (spec == "u") form = Form::Url;
    if (spec == "uo") form = Form::MaskedUrl;
    return it;
  }
  fmt::format_context::iterator format(const lum::http::HttpRequest& request,
                                       fmt::format_context& context) const;

  Form form = Form::Dump;
};
