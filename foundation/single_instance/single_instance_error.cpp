#include "foundation/single_instance/single_instance_error.h"

#include <fmt/format.h>

namespace lum::single_instance {
namespace {

std::string lockFileMessage(const std::string& lockFile, const std::string& message) {
  return fmt::format("Failed performing an operation on the lock file '{}': {}", lockFile, message);
}

}  // namespace

SingleInstanceError::SingleInstanceError(std::string message) : TracedError(std::move(message)) {}

SingleInstanceError::SingleInstanceError(std::string message, const std::exception& cause)
    : TracedError(std::move(message), cause) {}

LockFileError::LockFileError(const std::string& lockFile, const std::string& message)
    : SingleInstanceError(lockFileMessage(lockFile, message)) {}

LockFileError::LockFileError(const std::string& lockFile, const std::string& message,
                             const std::exception& cause)
    : SingleInstanceError(lockFileMessage(lockFile, message), cause) {}

}  // namespace lum::single_instance
