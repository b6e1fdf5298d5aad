#include "prelauncher/configuration/configuration_parsing_error.h"

#include <utility>

namespace lum::configuration {

ConfigurationParsingError::ConfigurationParsingError(std::string message) : TracedError(std::move(message)) {}

ConfigurationParsingError::ConfigurationParsingError(std::string message, const std::exception& cause)
    : TracedError(std::move(message), cause) {}

}  // namespace lum::configuration
