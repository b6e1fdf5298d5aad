#pragma once

#include <string>

namespace lum::fundamentals {

// Hides most of a secret before it is logged: keeps at most a quarter of its bytes at each end, around
// "...". Values shorter than 4 bytes become "..." alone. The cut is by bytes.
std::string maskForLog(std::string text);

}  // namespace lum::fundamentals
