#pragma once

#include <exception>
#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::single_instance {

class SingleInstanceError : public error_handling::TracedError {
 public:
  explicit SingleInstanceError(std::string message);
  SingleInstanceError(std::string message, const std::exception& cause);
};

// "Failed performing an operation on the lock file '<lock file>': <message>".
class LockFileError : public SingleInstanceError {
 public:
  LockFileError(const std::string& lockFile, const std::string& message);
  LockFileError(const std::string& lockFile, const std::string& message, const std::exception& cause);
};

}  // namespace lum::single_instance
