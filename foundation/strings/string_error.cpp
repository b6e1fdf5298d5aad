#include "foundation/strings/string_error.h"

namespace lum::fundamentals {

StringError::StringError(const std::string& reason)
    : TracedError("Failed performing an operation upon the string: " + reason) {}

}  // namespace lum::fundamentals
