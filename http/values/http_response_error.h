#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::http {

// Raised to break off a request that was paused or aborted; the error classification treats it so.
class HttpResponseError : public error_handling::TracedError {
 public:
  using TracedError::TracedError;
};

}  // namespace lum::http
