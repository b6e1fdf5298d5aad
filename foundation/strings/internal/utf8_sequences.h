#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lum::fundamentals::internals {

// The length (1 to 4) of the well-formed UTF-8 sequence at `position` of `text`, by Unicode's table of
// well-formed sequences (no overlong forms, no surrogates, nothing above U+10FFFF); 0 when the bytes
// there are ill-formed; -1 when `text` ends inside a sequence that is well-formed so far.
int utf8SequenceLength(std::string_view text, std::size_t position);

// The code point of the well-formed sequence of `length` bytes at `position`.
char32_t decodeUtf8Sequence(std::string_view text, std::size_t position, int length);

void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace lum::fundamentals::internals
