/*
 * Forwards the message, by move, and the cause to TracedError.
 */
#include "foundation/json/json_error.h"

#include <utility>

namespace lum::json {

JsonError::JsonError(std::string message, const std::exception& cause)
    : TracedError(std::move(message), cause) {}

}  // namespace lum::json
