/*
 * Fixes the message carried by the error for empty Optionals.
 */
#include "foundation/fundamentals/bad_optional_access.h"

namespace lum::fundamentals {

BadOptionalAccess::BadOptionalAccess() : TracedError("Optional has no value.") {}

}  // namespace lum::fundamentals
