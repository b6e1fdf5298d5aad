// Stand-in for MultiByteToWideChar / WideCharToMultiByte with the flags that reject invalid characters.

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>

#include "foundation/strings/string_error.h"
#include "foundation/strings/unicode_conversion.h"
#include "foundation/strings/utf8_sequences.h"

namespace lum::fundamentals {
namespace {

// The error number the conversion reports for an invalid sequence, as GetLastError would.
constexpr int kInvalidSequenceError = EILSEQ;

// Decodes one code point at `position` and advances past it; false for an invalid or truncated sequence.
bool decodeUtf8(std::string_view text, std::size_t& position, char32_t& codePoint) {
  const Utf8Sequence sequence = utf8SequenceAt(text, position);
  if (sequence.form != Utf8Sequence::Form::WellFormed) return false;
  codePoint = decodeUtf8Sequence(text, position, sequence.length);
  position += sequence.length;
  return true;
}

void appendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool isValidUtf8(std::string_view text) {
  char32_t codePoint = 0;
  for (std::size_t position = 0; position < text.size();) {
    if (!decodeUtf8(text, position, codePoint)) return false;
  }
  return true;
}

std::u16string toWideString(std::string_view utf8) {
  std::u16string wide;
  wide.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    char32_t codePoint = 0;
    if (!decodeUtf8(utf8, position, codePoint)) {
      throw StringError(fmt::format("Failed to convert the multi-byte string into a wide string, error {}.",
                                    kInvalidSequenceError));
    }
    appendUtf16(wide, codePoint);
  }
  return wide;
}

std::string toUtf8String(std::u16string_view utf16) {
  std::string narrow;
  narrow.reserve(utf16.size());
  for (std::size_t position = 0; position < utf16.size(); ++position) {
    const char16_t unit = utf16[position];
    char32_t codePoint = unit;
    if (isHighSurrogate(unit) && position + 1 < utf16.size() && isLowSurrogate(utf16[position + 1])) {
      codePoint = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{utf16[++position]} - 0xDC00);
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      throw StringError(fmt::format("Failed to convert the wide string into a multi-byte string, error {}.",
                                    kInvalidSequenceError));
    }
    appendUtf8(narrow, codePoint);
  }
  return narrow;
}

}  // namespace lum::fundamentals
