#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::http {

// A URL that cannot be taken apart or written, with the offending text kept in `uri`.
class UriError : public error_handling::TracedError {
 public:
  UriError(std::string uri, const std::string& reason);

  std::string uri;
};

}  // namespace lum::http
