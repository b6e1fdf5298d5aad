#pragma once

#include <exception>
#include <string>

namespace lum::error_handling {

// The text by which an error names the exception that caused it: for a Poco::Exception its message
// followed by its name in parentheses, for any other exception its what().
std::string describeRootException(const std::exception& cause);

}  // namespace lum::error_handling
