#pragma once

#include <cstdint>
#include <string_view>

namespace lum::fundamentals {

// Throws the std::logic_error that every enumeration's text conversion raises for a value outside its
// mapping: "Unrecognised conversion of the strong enumeration type <type>(<value>) to its weak type mapping."
[[noreturn]] void throwUnrecognisedEnumConversion(std::string_view typeName, std::int64_t value);

}  // namespace lum::fundamentals
