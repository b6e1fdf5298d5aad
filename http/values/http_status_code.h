#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "foundation/fundamentals/optional.h"

class QNetworkReply;

namespace lum::http {

// The statuses this client knows; each value is its numeric code. Other codes are not statuses of the
// client: converting them fails.
enum class HttpStatusCode : std::int32_t {
  Continue = 100,
  SwitchingProtocols = 101,
  Processing = 102,
  EarlyHints = 103,
  Ok = 200,
  Created = 201,
  Accepted = 202,
  NonAuthoritativeInformation = 203,
  NoContent = 204,
  ResetContent = 205,
  PartialContent = 206,
  MultiStatus = 207,
  AlreadyReported = 208,
  ImUsed = 226,
  MultipleChoice = 300,
  MovedPermanently = 301,
  Found = 302,
  SeeOther = 303,
  NotModified = 304,
  UseProxy = 305,
  TemporaryRedirect = 307,
  PermanentRedirect = 308,
  BadRequest = 400,
  Unauthorized = 401,
  PaymentRequired = 402,
  Forbidden = 403,
  NotFound = 404,
  MethodNotAllowed = 405,
  NotAcceptable = 406,
  ProxyAuthenticationRequired = 407,
  RequestTimeout = 408,
  Conflict = 409,
  Gone = 410,
  LengthRequired = 411,
  PreconditionFailed = 412,
  PayloadTooLarge = 413,
  UriTooLong = 414,
  UnsupportedMediaType = 415,
  RangeNotSatisfiable = 416,
  ExpectationFailed = 417,
  ImATeapot = 418,
  MisdirectedRequest = 421,
  UnprocessableEntity = 422,
  Locked = 423,
  FailedDependency = 424,
  TooEarly = 425,
  UpgradeRequired = 426,
  PreconditionRequired = 428,
  TooManyRequests = 429,
  RequestHeaderFieldsTooLarge = 431,
  UnavailableForLegalReasons = 451,
  InternalServerError = 500,
  NotImplemented = 501,
  BadGateway = 502,
  ServiceUnavailable = 503,
  GatewayTimeout = 504,
  HttpVersionNotSupported = 505,
  VariantAlsoNegotiates = 506,
  InsufficientStorage = 507,
  LoopDetected = 508,
  NotExtended = 510,
  NetworkAuthenticationRequired = 511,
  SiteIsOverloaded = 529,
};

// The reason phrase; a value outside the list throws std::logic_error.
std::string_view toString(HttpStatusCode code);

// Throws std::logic_error for a code outside the list.
HttpStatusCode toHttpStatusCode(std::int32_t code);

// The reply's HTTP status; empty when it carries none or one outside the list.
fundamentals::Optional<HttpStatusCode> statusCodeOf(const QNetworkReply& reply);

}  // namespace lum::http

// "{}" and "{:f}": "404 - Not Found"; "{:c}": "404"; "{:m}": "Not Found".
template <>
struct fmt::formatter<lum::http::HttpStatusCode> {
  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && (*it == 'c' || *it == 'm' || *it == 'f')) presentation = *it++;
    return it;
  }

  template <typename FormatContext>
  auto format(lum::http::HttpStatusCode code, FormatContext& context) const {
    const auto number = static_cast<std::int32_t>(code);
    switch (presentation) {
      case 'c': return fmt::format_to(context.out(), "{}", number);
      case 'm': return fmt::format_to(context.out(), "{}", lum::http::toString(code));
      default: return fmt::format_to(context.out(), "{} - {}", number, lum::http::toString(code));
    }
  }

  char presentation = 'f';
};
