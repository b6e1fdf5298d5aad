// Stand-in for MultiByteToWideChar / WideCharToMultiByte with the flags that reject invalid characters.

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>

#include "foundation/strings/string_error.h"
#include "foundation/strings/unicode_conversion.h"

namespace lum::fundamentals {
namespace {

// The error number the conversion reports for an invalid sequence, as GetLastError would.
constexpr int kInvalidSequenceError = EILSEQ;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one code point at `position` and advances past it; false for an invalid or truncated
// sequence. The ranges of the second byte exclude overlong forms, surrogates and values above U+10FFFF.
bool decodeUtf8(std::string_view text, std::size_t& position, char32_t& codePoint) {
  const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byteAt(position);
  if (lead < 0x80) {
    codePoint = lead;
    ++position;
    return true;
  }
  std::size_t length = 0;
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;
    if (lead == 0xED) secondMax = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;
    if (lead == 0xF4) secondMax = 0x8F;
  } else {
    return false;
  }
  if (text.size() - position < length) return false;
  const unsigned char second = byteAt(position + 1);
  if (second < secondMin || second > secondMax) return false;
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = byteAt(position + i);
    if (!isContinuation(byte)) return false;
    value = (value << 6) | (byte & 0x3F);
  }
  codePoint = value;
  position += length;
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

void appendUtf8(std::string& out, char32_t codePoint) {
  const auto put = [&](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
}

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
