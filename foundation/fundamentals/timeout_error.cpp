/*
 * Moves the text of a time-out into the TracedError base.
 */
#include "foundation/fundamentals/timeout_error.h"

#include <utility>

namespace lum::fundamentals {

TimeoutError::TimeoutError(std::string message) : TracedError(std::move(message)) {}

}  // namespace lum::fundamentals
