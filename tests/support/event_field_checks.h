#pragma once

#include <string>

namespace lum::testing {

// Whether `text` is Qt's ISO form of a UTC time to the second, as in 2025-06-25T21:08:18Z.
bool isUtcToTheSecond(const std::string& text);

// Whether `text` is a random UUID in lower case, without braces.
bool isFreshUuid(const std::string& text);

}  // namespace lum::testing
