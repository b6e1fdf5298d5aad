/*
 * Builds the error by moving its message into the TracedError base.
 */
#include "foundation/compression/failed_compression_error.h"

#include <utility>

namespace lum::compression {

FailedCompressionError::FailedCompressionError(std::string message) : TracedError(std::move(message)) {}

}  // namespace lum::compression
