/*
 * Formats a type name and a number into one fixed sentence, such as "Colour(7)" within it, and
 * throws it.
 */
#include "foundation/formatting/enum_conversion_error.h"

#include <fmt/format.h>

#include <stdexcept>

namespace lum::fundamentals {

void throwUnrecognisedEnumConversion(std::string_view typeName, std::int64_t value) {
  throw std::logic_error(
      fmt::format("Unrecognised conversion of the strong enumeration type {}({}) to its weak type mapping.",
                  typeName, value));
}

}  // namespace lum::fundamentals
