#pragma once

#include <string>
#include <string_view>

namespace lum::fundamentals {

// Case-insensitive helpers for names (HTTP headers, query keys, file suffixes, paths).
//
// Letters are folded with Unicode's locale-independent lower-casing, never with the user's locale, so a
// Turkish locale compares "TITLE" and "title" like any other. Texts of different byte lengths are never
// equal; the ordering agrees with that equality (it orders equal folded forms by byte length), so a
// case-insensitive map never holds two keys that compare equal. Texts that are not valid UTF-8 compare by
// their bytes (and order after all valid texts).

// The text lower-cased (invalid UTF-8 sequences come back as U+FFFD).
std::string toLower(std::string_view text);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// True when `a` orders before `b`: by lower-cased form byte by byte, then by byte length.
bool lessIgnoreCase(std::string_view a, std::string_view b);

// A cut through a multi-byte character makes these false.
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);

// Ordering of case-insensitive maps and sets; transparent, so lookups take string views.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return lessIgnoreCase(a, b); }
};

}  // namespace lum::fundamentals
