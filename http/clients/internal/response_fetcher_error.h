#pragma once

#include <QString>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/optional.h"
#include "http/values/http_status_code.h"

namespace lum::http {

// A request of a service API that did not finish: "Failed performing request '{path}'. Error: {code}.",
// the code left out when there was no response status.
class ResponseFetcherError : public error_handling::TracedError {
 public:
  ResponseFetcherError(const QString& path, const fundamentals::Optional<HttpStatusCode>& status);
};

}  // namespace lum::http
