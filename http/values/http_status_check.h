#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/optional.h"
#include "http/values/http_response.h"
#include "http/values/http_status_code.h"

namespace lum::http::synchronous_request {

// A response whose status is not the one the caller needs. Its text is "{message} (HTTP {status})".
class UnexpectedHttpStatus : public error_handling::TracedError {
 public:
  UnexpectedHttpStatus(const std::string& message, fundamentals::Optional<HttpStatusCode> status);

  // Empty when the response had none.
  const fundamentals::Optional<HttpStatusCode> status;
};

// Returns when the response's status is 204 No Content; throws UnexpectedHttpStatus for anything else,
// also for a response without a status.
void ensureNoContent(const HttpResponse& response);

}  // namespace lum::http::synchronous_request
