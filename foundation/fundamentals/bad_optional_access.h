#pragma once

#include "foundation/error_handling/traced_error.h"

namespace lum::fundamentals {

// Thrown by Optional::value() when no value is held.
class BadOptionalAccess : public error_handling::TracedError {
 public:
  BadOptionalAccess();
};

}  // namespace lum::fundamentals
