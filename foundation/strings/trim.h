#pragma once

#include <string>
#include <string_view>

namespace lum::fundamentals {

// Removes leading and trailing C-locale white space (space, \t, \n, \v, \f, \r); bytes of multi-byte
// characters are never removed.
std::string trim(std::string_view text);

}  // namespace lum::fundamentals
