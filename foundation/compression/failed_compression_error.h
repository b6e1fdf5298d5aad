#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::compression {

// zlib refused to compress or decompress a buffer.
class FailedCompressionError : public error_handling::TracedError {
 public:
  explicit FailedCompressionError(std::string message);
};

}  // namespace lum::compression
