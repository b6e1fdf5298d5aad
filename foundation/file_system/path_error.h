#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::file_system {

// A text that is not a valid Path.
class PathError : public error_handling::TracedError {
 public:
  PathError(const std::string& path, const std::string& reason);
};

}  // namespace lum::file_system
