#include "http/values/http_request.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "http/values/internal/body_masking.h"
#include "http/values/internal/header_map_text.h"

namespace lum::http {
namespace {

constinit std::atomic<std::uint64_t> nextRequestId{1};

}  // namespace

bool HttpRequest::ProcessingState::isAborted() const {
  std::lock_guard guard(mutex_);
  return aborted_;
}

void HttpRequest::ProcessingState::setAborted(bool aborted) {
  std::lock_guard guard(mutex_);
  aborted_ = aborted;
}

bool HttpRequest::ProcessingState::isPaused() const {
  std::lock_guard guard(mutex_);
  return paused_;
}

void HttpRequest::ProcessingState::setPaused(bool paused) {
  std::lock_guard guard(mutex_);
  paused_ = paused;
}

std::unique_lock<std::recursive_mutex> HttpRequest::ProcessingState::lock() const {
  return std::unique_lock(mutex_);
}

HttpRequest::HttpRequest(AuthenticationMode authenticationMode, Priority priority)
    : authenticationMode(authenticationMode),
      priority(priority),
      id(nextRequestId.fetch_add(1)),
      processingState(std::make_shared<ProcessingState>()) {}

HttpRequest::HttpRequest(HttpRequest&& other)
    : HttpMessage(std::move(other)),
      useETags(other.useETags),
      query(std::move(other.query)),
      method(other.method),
      path(std::move(other.path)),
      url(std::move(other.url)),
      authenticationMode(other.authenticationMode),
      timeout(other.timeout),
      acceptedEncodings(other.acceptedEncodings),
      priority(other.priority),
      id(other.id),
      requestType(other.requestType),
      filler(std::move(other.filler)),
      processingState(std::exchange(other.processingState, std::make_shared<ProcessingState>())) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) {
  if (this == &other) return *this;
  HttpMessage::operator=(std::move(other));
  useETags = other.useETags;
  query = std::move(other.query);
  method = other.method;
  path = std::move(other.path);
  url = std::move(other.url);
  authenticationMode = other.authenticationMode;
  timeout = other.timeout;
  acceptedEncodings = other.acceptedEncodings;
  priority = other.priority;
  id = other.id;
  requestType = other.requestType;
  filler = std::move(other.filler);
  processingState = std::exchange(other.processingState, std::make_shared<ProcessingState>());
  return *this;
}

void HttpRequest::renewProcessingState() {
  processingState = std::make_shared<ProcessingState>();
}

int HttpRequest::transferTimeoutMilliseconds() const {
  constexpr std::int64_t kLongestSeconds = std::numeric_limits<int>::max() / 1000;
  return static_cast<int>(std::clamp<std::int64_t>(timeout, 0, kLongestSeconds) * 1000);
}

std::string_view toString(HttpRequest::Priority priority) {
  switch (priority) {
    case HttpRequest::Priority::Low: return "Low";
    case HttpRequest::Priority::Medium: return "Medium";
    case HttpRequest::Priority::High: return "High";
  }
  fundamentals::throwUnrecognisedEnumConversion("lum::http::HttpRequest::Priority",
                                        static_cast<std::int64_t>(priority));
}

std::string_view toString(HttpRequest::FillResult result) {
  switch (result) {
    case HttpRequest::FillResult::NoFiller: return "NoFiller";
    case HttpRequest::FillResult::Success: return "Success";
    case HttpRequest::FillResult::NotAuthorizedError: return "NotAuthorizedError";
    case HttpRequest::FillResult::ServerProblemError: return "ServerProblemError";
    case HttpRequest::FillResult::ConnectionProblemError: return "ConnectionProblemError";
    case HttpRequest::FillResult::RetriesCountReached: return "RetriesCountReached";
  }
  fundamentals::throwUnrecognisedEnumConversion("lum::http::HttpRequest::FillResult",
                                        static_cast<std::int64_t>(result));
}

}  // namespace lum::http

fmt::format_context::iterator fmt::formatter<lum::http::HttpRequest>::format(
    const lum::http::HttpRequest& request, fmt::format_context& context) const {
  const lum::http::QueryText query{request.query};
  const std::string path = request.path.toStdString();
  switch (form) {
    case Form::Url: return fmt::format_to(context.out(), "{}/{}{}", request.url, path, query);
    case Form::MaskedUrl: return fmt::format_to(context.out(), "{}/{}{:o}", request.url, path, query);
    case Form::Dump: break;
  }
  const std::string content = request.content.isEmpty()
                                  ? std::string("EMPTY")
                                  : lum::http::maskedBodyText(request.content, request.headers);
  return fmt::format_to(context.out(),
                        "[HTTP REQUEST][ID {id}]\nVersion: HTTP {version}\nMethod: {method}\nUrl: "
                        "{endpoint}/{path}{query:o}\n{headers}\nContent: {content}\n",
                        fmt::arg("id", request.id), fmt::arg("version", request.version),
                        fmt::arg("method", request.method), fmt::arg("endpoint", request.url),
                        fmt::arg("path", path), fmt::arg("query", query),
                        fmt::arg("headers", request.headers), fmt::arg("content", content));
}
