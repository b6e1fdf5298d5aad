#pragma once

#include <exception>
#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::json {

// A JSON value that a reader could not convert; carries the exception that stopped the conversion.
class JsonError : public error_handling::TracedError {
 public:
  JsonError(std::string message, const std::exception& cause);
};

}  // namespace lum::json
