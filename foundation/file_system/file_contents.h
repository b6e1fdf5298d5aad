#pragma once

#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::file_system {

// The whole file at `path`, bytes as they are. Empty for a missing or unreadable file; a path that
// cannot be converted to UTF-16 is logged. Never throws for these.
fundamentals::Optional<std::string> readFile(const std::string& path);

}  // namespace lum::file_system
