#pragma once

#include <string>

namespace lum::fundamentals {

// The current UTC time to the second in ISO form, such as "2025-06-25T21:08:18Z".
std::string currentTimeIso();

}  // namespace lum::fundamentals
