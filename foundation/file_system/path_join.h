#pragma once

#include <string>
#include <string_view>

#include "foundation/file_system/path.h"

namespace lum::file_system {

// The two texts joined by POCO's path rules, in the platform's form; not validated.
std::string joinPaths(std::string_view left, std::string_view right);

// `right` validated as a Path first, then left / right.
Path joinPath(const Path& left, std::string right);

}  // namespace lum::file_system
