#pragma once

#include <fmt/format.h>

#include <type_traits>

namespace lum::fundamentals {

// The formatter every enumeration of the program uses. An enumeration with names provides
// `toString(E)` (found by argument-dependent lookup); one without names formats as its number.
//   {} / {:n}  the name            (without names: {} is the number, {:n} is not accepted)
//   {:r}       the number
//   {:f}       "name (number)"     (not accepted without names)
// "d" (a description) is not accepted; any other letter is "Unknown enum format specifier".
template <typename E>
struct EnumFormatter {
  static_assert(std::is_enum_v<E>);
  static constexpr bool kHasNames = requires(E value) { toString(value); };

  char presentation = 0;

  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    if (it == context.end() || *it == '}') return it;
    switch (*it) {
      case 'r':
        presentation = 'r';
        return ++it;
      case 'n':
      case 'f':
        if (!kHasNames) return it;  // left unread: fmt rejects the field
        presentation = *it;
        return ++it;
      case 'd':
        return it;
      default:
        throw fmt::format_error("Unknown enum format specifier");
    }
  }

  template <typename Context>
  auto format(E value, Context& context) const {
    // Widened so one-byte enumerations print as numbers, not characters.
    using Underlying = std::underlying_type_t<E>;
    using Number = std::conditional_t<std::is_signed_v<Underlying>, long long, unsigned long long>;
    const auto number = static_cast<Number>(value);
    if constexpr (kHasNames) {
      if (presentation == 'r') return fmt::format_to(context.out(), "{}", number);
      if (presentation == 'f') return fmt::format_to(context.out(), "{} ({})", toString(value), number);
      return fmt::format_to(context.out(), "{}", toString(value));
    } else {
      return fmt::format_to(context.out(), "{}", number);
    }
  }
};

}  // namespace lum::fundamentals
