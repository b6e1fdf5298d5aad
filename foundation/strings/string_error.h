#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::fundamentals {

// A string operation (usually a UTF-8/UTF-16 conversion) could not be performed.
class StringError : public error_handling::TracedError {
 public:
  explicit StringError(const std::string& reason);
};

}  // namespace lum::fundamentals
