#pragma once

#include <fmt/format.h>

#include <string_view>

namespace lum::fundamentals {

// Formats a value type whose content is one UTF-8 text (it provides `value()` returning something
// convertible to std::string_view) with fmt's standard string format options.
template <typename T>
struct SingleTextFormatter : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const T& value, Context& context) const {
    return fmt::formatter<std::string_view>::format(std::string_view(value.value()), context);
  }
};

}  // namespace lum::fundamentals
