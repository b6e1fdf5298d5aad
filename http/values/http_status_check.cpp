#include "http/values/http_status_check.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/formatting/qt_formatters.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/strings/bounded_for_log.h"
#include "http/values/internal/body_masking.h"

namespace lum::http::synchronous_request {
namespace {

// An error text ends up in a log line: a service's error page is enough to tell what went wrong.
constexpr std::size_t kMaxContentInError = 512;

// The body as a traffic dump shows it, with the secrets of its fields masked, cut short when long.
std::string contentForError(const HttpResponse& response) {
  return fundamentals::boundedForLog(maskedBodyText(response.content, response.headers), kMaxContentInError);
}

}  // namespace

UnexpectedHttpStatus::UnexpectedHttpStatus(const std::string& message,
                                           fundamentals::Optional<HttpStatusCode> status)
    : TracedError(
          fmt::format("{message} (HTTP {status})", fmt::arg("message", message), fmt::arg("status", status))),
      status(std::move(status)) {}

void ensureNoContent(const HttpResponse& response) {
  if (response.statusCode == fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent)) return;
  throw UnexpectedHttpStatus(
      fmt::format("HTTP status is not {}. Error content: '{}', response code: {}.", HttpStatusCode::NoContent,
                  contentForError(response), response.statusCode),
      response.statusCode);
}

}  // namespace lum::http::synchronous_request
