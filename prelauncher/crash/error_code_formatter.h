#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <system_error>

// "{} ({})": the category's message for the value, then the value; with the options of a text argument.
template <>
struct fmt::formatter<std::error_code> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const std::error_code& error, FormatContext& context) const {
    const std::string text = fmt::format("{} ({})", error.message(), error.value());
    return fmt::formatter<std::string_view>::format(text, context);
  }
};
