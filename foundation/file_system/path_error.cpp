/*
 * Builds the exception's message from a fixed sentence quoting the path, with the reason attached
 * by withSpecificReason.
 */
#include "foundation/file_system/path_error.h"

#include "foundation/error_handling/reason_suffix.h"

namespace lum::file_system {

PathError::PathError(const std::string& path, const std::string& reason)
    : TracedError(error_handling::withSpecificReason(
          "Failed performing an operation upon the path '" + path + "'.", reason)) {}

}  // namespace lum::file_system
