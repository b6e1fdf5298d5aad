/*
 * Provides a version value that compares as numbers and prints itself through fmt in a long or a
 * short form.
 */
#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>

namespace lum::fundamentals {

// A four-part version number, ordered part by part.
struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t patch = 0;
  std::uint16_t build = 0;

  // Compares the members in the order they are declared, so reordering them changes which version
  // counts as newer.
  friend constexpr auto operator<=>(const Version&, const Version&) = default;
};

// The pre-launcher's own version.
inline constexpr Version ownVersion{4, 2, 0, 4};

}  // namespace lum::fundamentals

// "{}" and "{:f}": "4.2.0.4"; "{:s}": "4.2.0".
template <>
struct fmt::formatter<lum::fundamentals::Version> {
  bool shortForm = false;

  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && (*it == 'f' || *it == 's')) {
      shortForm = *it == 's';
      ++it;
    }
    // Must point at the closing brace: for "{:s}" the letter has been consumed, and fmt rejects
    // any other text left here.
    return it;
  }

  template <typename Context>
  auto format(const lum::fundamentals::Version& version, Context& context) const {
    if (shortForm)
      return fmt::format_to(context.out(), "{}.{}.{}", version.major, version.minor, version.patch);
    return fmt::format_to(context.out(), "{}.{}.{}.{}", version.major, version.minor, version.patch,
                          version.build);
  }
};
