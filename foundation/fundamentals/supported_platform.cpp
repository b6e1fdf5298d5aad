/*
 * Keeps a platform name non-empty, falling back to kUnknown when none is given.
 */
#include "foundation/fundamentals/supported_platform.h"

#include <utility>

#include "foundation/error_handling/traced_error.h"

namespace lum::fundamentals {

SupportedPlatform::SupportedPlatform() : value_(kUnknown) {}

SupportedPlatform::SupportedPlatform(std::string value) : value_(std::move(value)) {
  // Tests the member, since the parameter has been moved from.
  if (value_.empty()) throw error_handling::TracedError("Supported platform value cannot be empty");
}

}  // namespace lum::fundamentals
