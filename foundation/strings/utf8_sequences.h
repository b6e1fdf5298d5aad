#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 by Unicode's table of well-formed sequences: no overlong forms, no surrogates, nothing above
// U+10FFFF. The strict conversions, the locale's codec and the repair of report texts read it alike.
namespace lum::fundamentals {

// How the bytes at `position` of `text` start.
struct Utf8Sequence {
  enum class Form { WellFormed, IllFormed, CutShort };
  // CutShort: `text` ends inside a sequence that is well-formed so far.
  Form form;
  // Well-formed: the sequence's length, 1 to 4. Otherwise how many bytes there start a well-formed
  // sequence (0 for a byte that starts none): the maximal part that Unicode replaces as one.
  std::size_t length;
};

Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t position);

// The code point of the well-formed sequence of `length` bytes at `position`.
char32_t decodeUtf8Sequence(std::string_view text, std::size_t position, std::size_t length);

void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace lum::fundamentals
