#pragma once

#include <exception>
#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::configuration {

// Any failure to make sense of the game's launcher configuration.
class ConfigurationParsingError : public error_handling::TracedError {
 public:
  explicit ConfigurationParsingError(std::string message);
  ConfigurationParsingError(std::string message, const std::exception& cause);
};

}  // namespace lum::configuration
