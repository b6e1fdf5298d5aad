/*
 * Converts between numeric HTTP codes, HttpStatusCode values and reason phrases, with one table as
 * the source for all of them. Both conversions search that table by number and throw when it has
 * no entry. Reading the status of a Qt reply goes through the same search but turns the failure
 * into an empty result, so a strange status from a server does not raise an error there.
 */
#include "http/values/http_status_code.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>
#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "http/values/http_enums.h"

namespace lum::http {
namespace {

// The text refers to a string literal, so views handed out from an entry stay valid for the whole
// run of the program.
struct ReasonPhrase {
  HttpStatusCode code;
  std::string_view text;
};

// A code counts as known only when it is listed here; the enum alone is not enough. An enumerator
// without an entry would make toString throw for it and toHttpStatusCode refuse its number. The
// order of the entries does not matter to the search, but of two entries with the same code only
// the first would be found.
constexpr std::array kReasonPhrases{
    ReasonPhrase{HttpStatusCode::Continue, "Continue"},
    ReasonPhrase{HttpStatusCode::SwitchingProtocols, "Switching Protocols"},
    ReasonPhrase{HttpStatusCode::Processing, "Processing"},
    ReasonPhrase{HttpStatusCode::EarlyHints, "Early Hints"},
    ReasonPhrase{HttpStatusCode::Ok, "OK"},
    ReasonPhrase{HttpStatusCode::Created, "Created"},
    ReasonPhrase{HttpStatusCode::Accepted, "Accepted"},
    ReasonPhrase{HttpStatusCode::NonAuthoritativeInformation, "Non-authoritative Information"},
    ReasonPhrase{HttpStatusCode::NoContent, "No Content"},
    ReasonPhrase{HttpStatusCode::ResetContent, "Reset Content"},
    ReasonPhrase{HttpStatusCode::PartialContent, "Partial Content"},
    ReasonPhrase{HttpStatusCode::MultiStatus, "Multi Status"},
    ReasonPhrase{HttpStatusCode::AlreadyReported, "Already Reported"},
    ReasonPhrase{HttpStatusCode::ImUsed, "IM Used"},
    ReasonPhrase{HttpStatusCode::MultipleChoice, "Multiple Choice"},
    ReasonPhrase{HttpStatusCode::MovedPermanently, "Moved Permanently"},
    ReasonPhrase{HttpStatusCode::Found, "Found"},
    ReasonPhrase{HttpStatusCode::SeeOther, "See Other"},
    ReasonPhrase{HttpStatusCode::NotModified, "Not Modified"},
    ReasonPhrase{HttpStatusCode::UseProxy, "Use Proxy"},
    ReasonPhrase{HttpStatusCode::TemporaryRedirect, "Temporary Redirect"},
    ReasonPhrase{HttpStatusCode::PermanentRedirect, "Permanent Redirect"},
    ReasonPhrase{HttpStatusCode::BadRequest, "Bad Request"},
    ReasonPhrase{HttpStatusCode::Unauthorized, "Unauthorized"},
    ReasonPhrase{HttpStatusCode::PaymentRequired, "Payment Required"},
    ReasonPhrase{HttpStatusCode::Forbidden, "Forbidden"},
    ReasonPhrase{HttpStatusCode::NotFound, "Not Found"},
    ReasonPhrase{HttpStatusCode::MethodNotAllowed, "Method Not Allowed"},
    ReasonPhrase{HttpStatusCode::NotAcceptable, "Not Acceptable"},
    ReasonPhrase{HttpStatusCode::ProxyAuthenticationRequired, "Proxy Authentication Required"},
    ReasonPhrase{HttpStatusCode::RequestTimeout, "Request Timeout"},
    ReasonPhrase{HttpStatusCode::Conflict, "Conflict"},
    ReasonPhrase{HttpStatusCode::Gone, "Gone"},
    ReasonPhrase{HttpStatusCode::LengthRequired, "Length Required"},
    ReasonPhrase{HttpStatusCode::PreconditionFailed, "Precondition Failed"},
    ReasonPhrase{HttpStatusCode::PayloadTooLarge, "Payload Too Large"},
    ReasonPhrase{HttpStatusCode::UriTooLong, "URI Too Long"},
    ReasonPhrase{HttpStatusCode::UnsupportedMediaType, "Unsupported Media Type"},
    ReasonPhrase{HttpStatusCode::RangeNotSatisfiable, "Range Not Satisfiable"},
    ReasonPhrase{HttpStatusCode::ExpectationFailed, "Expectation Failed"},
    ReasonPhrase{HttpStatusCode::ImATeapot, "I'm A Teapot"},
    ReasonPhrase{HttpStatusCode::MisdirectedRequest, "Misdirected Request"},
    ReasonPhrase{HttpStatusCode::UnprocessableEntity, "Unprocessable Entity"},
    ReasonPhrase{HttpStatusCode::Locked, "Locked"},
    ReasonPhrase{HttpStatusCode::FailedDependency, "Failed Dependency"},
    ReasonPhrase{HttpStatusCode::TooEarly, "Too Early"},
    ReasonPhrase{HttpStatusCode::UpgradeRequired, "Upgrade Required"},
    ReasonPhrase{HttpStatusCode::PreconditionRequired, "Precondition Required"},
    ReasonPhrase{HttpStatusCode::TooManyRequests, "Too Many Requests"},
    ReasonPhrase{HttpStatusCode::RequestHeaderFieldsTooLarge, "Request Header Fields Too Large"},
    ReasonPhrase{HttpStatusCode::UnavailableForLegalReasons, "Unavailable For Legal Reasons"},
    ReasonPhrase{HttpStatusCode::InternalServerError, "Internal Server Error"},
    ReasonPhrase{HttpStatusCode::NotImplemented, "Not Implemented"},
    ReasonPhrase{HttpStatusCode::BadGateway, "Bad Gateway"},
    ReasonPhrase{HttpStatusCode::ServiceUnavailable, "Service Unavailable"},
    ReasonPhrase{HttpStatusCode::GatewayTimeout, "Gateway Timeout"},
    ReasonPhrase{HttpStatusCode::HttpVersionNotSupported, "HTTP Version Not Supported"},
    ReasonPhrase{HttpStatusCode::VariantAlsoNegotiates, "Variant Also Negotiates"},
    ReasonPhrase{HttpStatusCode::InsufficientStorage, "Insufficient Storage"},
    ReasonPhrase{HttpStatusCode::LoopDetected, "Loop Detected"},
    ReasonPhrase{HttpStatusCode::NotExtended, "Not Extended"},
    ReasonPhrase{HttpStatusCode::NetworkAuthenticationRequired, "Network Authentication Required"},
    ReasonPhrase{HttpStatusCode::SiteIsOverloaded, "Site Is Overloaded"},
};

// Takes a plain number rather than the enum, so it can also look up values that no enumerator has.
// The result is null for an unlisted code; otherwise it points into the constant table, so nobody
// has to free it and it does not expire.
const ReasonPhrase* findReasonPhrase(std::int32_t code) {
  const auto found = std::find_if(
      kReasonPhrases.begin(), kReasonPhrases.end(),
      [code](const ReasonPhrase& entry) { return static_cast<std::int32_t>(entry.code) == code; });
  return found == kReasonPhrases.end() ? nullptr : &*found;
}

}  // namespace

// An enum variable can hold a number without an enumerator, for example after a cast from 306, so
// the search can fail here too.
std::string_view toString(HttpStatusCode code) {
  const auto number = static_cast<std::int32_t>(code);
  if (const ReasonPhrase* entry = findReasonPhrase(number)) return entry->text;
  // This call has to throw: no return statement follows it, and running off the end of the
  // function would be undefined behaviour.
  fundamentals::throwUnrecognisedEnumConversion("HttpStatusCode", number);
}

// The value comes from the table entry and not from a cast of the number, so a caller can never
// receive a status that has no phrase. For example, 404 gives NotFound, while 306 throws.
HttpStatusCode toHttpStatusCode(std::int32_t code) {
  if (const ReasonPhrase* entry = findReasonPhrase(code)) return entry->code;
  throw std::logic_error(fmt::format("Failed to covert '{}' to an HTTP status code.", code));
}

// An empty result has two possible meanings, a reply without a status and a reply with an unlisted
// one; callers cannot tell them apart.
fundamentals::Optional<HttpStatusCode> statusCodeOf(const QNetworkReply& reply) {
  bool isInteger = false;
  // The attribute is an invalid QVariant when the reply has no HTTP status, and toInt then clears
  // the flag and returns 0. Text that reads as a number is converted too, so "404" gives 404.
  const int code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&isInteger);
  if (!isInteger) return {};
  try {
    return toHttpStatusCode(code);
  } catch (const std::exception&) {
    // An unlisted code such as 599 arrives here as the std::logic_error of toHttpStatusCode and is
    // reported as no status.
    return {};
  }
}

}  // namespace lum::http
