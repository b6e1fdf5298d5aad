#include "http/values/http_status_check.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/formatting/optional_formatter.h"
#include "foundation/formatting/qt_formatters.h"

namespace lum::http::synchronous_request {

UnexpectedHttpStatus::UnexpectedHttpStatus(const std::string& message,
                                           fundamentals::Optional<HttpStatusCode> status)
    : TracedError(
          fmt::format("{message} (HTTP {status})", fmt::arg("message", message), fmt::arg("status", status))),
      status(std::move(status)) {}

void ensureNoContent(const HttpResponse& response) {
  if (response.statusCode == fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent)) return;
  throw UnexpectedHttpStatus(fmt::format("HTTP status is not {}. Error content: '{}', response code: {}.",
                                         HttpStatusCode::NoContent, response.content, response.statusCode),
                             response.statusCode);
}

}  // namespace lum::http::synchronous_request
