#pragma once

#include <fmt/format.h>

namespace lum::http::internals {

// Base of formatters whose "{:o}" form masks the values of sensitive names.
struct MaskOption {
  bool masked = false;

  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && *it == 'o') {
      masked = true;
      ++it;
    }
    return it;
  }
};

}  // namespace lum::http::internals
