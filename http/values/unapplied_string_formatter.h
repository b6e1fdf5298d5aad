#pragma once

#include <fmt/format.h>

#include <string_view>

namespace lum::http::internals {

// Accepts fmt's standard string format options (fill, alignment, width, precision, `s` or `?`) and
// rejects any other presentation, but writes the text unchanged: these texts are never padded.
struct UnappliedStringFormatter {
  constexpr auto parse(fmt::format_parse_context& context) { return textFormat.parse(context); }

  template <typename FormatContext>
  auto write(std::string_view text, FormatContext& context) const {
    return std::copy(text.begin(), text.end(), context.out());
  }

  fmt::formatter<std::string_view> textFormat;
};

}  // namespace lum::http::internals
