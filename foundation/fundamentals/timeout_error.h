/*
 * Gives waits an error type of their own, so callers can catch a time-out apart from other
 * TracedErrors.
 */
#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::fundamentals {

inline constexpr const char* kWaitingTimeoutMessage = "The waiting timeout was triggered.";

class TimeoutError : public error_handling::TracedError {
 public:
  explicit TimeoutError(std::string message);
};

}  // namespace lum::fundamentals
